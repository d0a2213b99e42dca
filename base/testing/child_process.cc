/*
 * Spawns a program with its standard streams connected to the test and talks to it through waits
 * that poll before they read. The constructor creates the streams, then the process; a failure on
 * the way leaves pid_ at -1, which is what started() tests. Wait() reaps the child and records
 * that in reaped_, which the destructor consults before it kills anything.
 */
#include "base/testing/child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/wait_readable.h"

extern char** environ;

namespace base_testing {

namespace {

bool MakePipe(ScopedFd* read_end, ScopedFd* write_end) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    return false;
  }
  read_end->reset(ends[0]);
  write_end->reset(ends[1]);
  return true;
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program,
                           const std::vector<std::string>& arguments) {
  // Standard input is a socket, so that writing to a child that has ended
  // fails instead of raising SIGPIPE.
  ScopedFd child_stdin, child_stdout, child_stderr;
  int stdin_ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, stdin_ends) != 0) {
    return;
  }
  stdin_.reset(stdin_ends[0]);
  child_stdin.reset(stdin_ends[1]);
  if (!MakePipe(&stdout_, &child_stdout) ||
      !MakePipe(&stderr_, &child_stderr)) {
    return;
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 leaves close-on-exec off on the copies, so the child keeps 0, 1 and 2 while the originals
  // vanish at exec. The child therefore holds no copy of the test's end of its own input, which
  // would keep it from seeing the end of that input. The test's copies of the child's ends close
  // when this constructor returns, so that the outputs can reach their end too.
  posix_spawn_file_actions_adddup2(&actions, child_stdin.get(), 0);
  posix_spawn_file_actions_adddup2(&actions, child_stdout.get(), 1);
  posix_spawn_file_actions_adddup2(&actions, child_stderr.get(), 2);
  pid_t pid;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(),
                  environ) == 0) {
    pid_ = pid;
    // A pidfd polls as readable once the process has ended, which lets Wait() put a bound on a
    // wait that waitpid itself cannot bound.
    pidfd_.reset(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  }
  posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
  // Once reaped, the pid may belong to another process, so it must not be signalled again.
  if (started() && !reaped_) {
    kill(pid_, SIGKILL);
    int status;
    waitpid(pid_, &status, 0);
  }
}

bool ChildProcess::ReadLine(std::string* line, int timeout_ms) {
  for (;;) {
    // One read may bring several lines or part of one. After "a\nb\nc" arrives, two calls return
    // "a" and "b" without reading again, and "c" stays pending until its line end comes.
    size_t end = pending_output_.find('\n');
    if (end != std::string::npos) {
      *line = pending_output_.substr(0, end);
      pending_output_.erase(0, end + 1);
      return true;
    }
    if (!WaitReadable(stdout_.get(), timeout_ms)) {
      return false;
    }
    char buffer[512];
    ssize_t n = read(stdout_.get(), buffer, sizeof(buffer));
    if (n <= 0) {
      return false;
    }
    pending_output_.append(buffer, static_cast<size_t>(n));
  }
}

bool ChildProcess::Write(const std::string& text) {
  // A send that takes only part of the text counts as a failure.
  return send(stdin_.get(), text.data(), text.size(), MSG_NOSIGNAL) ==
         static_cast<ssize_t>(text.size());
}

void ChildProcess::CloseStdin() {
  stdin_.reset();
}

bool ChildProcess::Wait(int* status, int timeout_ms) {
  if (!started() || reaped_) {
    return false;
  }
  if (pidfd_.is_valid() && !WaitReadable(pidfd_.get(), timeout_ms)) {
    return false;
  }
  if (waitpid(pid_, status, 0) != pid_) {
    return false;
  }
  reaped_ = true;
  return true;
}

int ChildProcess::Finish(int timeout_ms) {
  CloseStdin();
  int status = -1;
  return Wait(&status, timeout_ms) ? status : -1;
}

std::string ChildProcess::ReadStderr(int timeout_ms) {
  std::string text;
  while (WaitReadable(stderr_.get(), timeout_ms)) {
    char buffer[512];
    ssize_t n = read(stderr_.get(), buffer, sizeof(buffer));
    if (n <= 0) {
      break;
    }
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

}  // namespace base_testing
