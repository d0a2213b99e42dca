/*
 * Gives the logging tests throwaway directories, a capture of standard error, and a child process
 * whose exit status and output can be inspected. Captures and child runs keep their files in a
 * ScopedTempDir that goes with its holder, so RunLoggingChild copies the output into its
 * ChildResult before returning. A directory that cannot be made or a child that cannot be started
 * is reported as a gtest failure, not thrown.
 */
#include "engine_logging/logging_test_util.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "gtest/gtest.h"

extern char** environ;

namespace logging {
namespace test {

ScopedTempDir::ScopedTempDir() {
  // mkdtemp overwrites the X characters in place, so the pattern must be writable and holds the
  // real name afterwards.
  std::string pattern =
      "/tmp/logging_test." + std::to_string(getpid()) + ".XXXXXX";
  if (mkdtemp(pattern.data())) {
    path_ = pattern;
  } else {
    ADD_FAILURE() << "mkdtemp failed for " << pattern;
  }
}

ScopedTempDir::~ScopedTempDir() {
  // The path is empty when mkdtemp failed. The error_code overload keeps a failed removal from
  // throwing out of the destructor.
  if (!path_.empty()) {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
}

std::string ScopedTempDir::Join(const std::string& name) const {
  return path_ + "/" + name;
}

std::vector<std::string> ScopedTempDir::List() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator gives entries in no specified order.
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

void WriteFile(const std::string& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << contents;
  // ASSERT_TRUE returns from this function only; the caller runs on.
  ASSERT_TRUE(out.good()) << path;
}

bool FileExists(const std::string& path) {
  return access(path.c_str(), F_OK) == 0;
}

ScopedStderrCapture::ScopedStderrCapture() : saved_stderr_(dup(STDERR_FILENO)) {
  int file = open(dir_.Join("stderr").c_str(),
                  O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  EXPECT_NE(-1, file);
  EXPECT_NE(-1, dup2(file, STDERR_FILENO));
  // Descriptor 2 still refers to the open file, so this number is no longer needed.
  close(file);
}

ScopedStderrCapture::~ScopedStderrCapture() {
  // This runs before dir_ is destroyed, so descriptor 2 has left the file by the time it is
  // removed.
  dup2(saved_stderr_, STDERR_FILENO);
  close(saved_stderr_);
}

std::string ScopedStderrCapture::Read() const {
  return ReadFile(dir_.Join("stderr"));
}

bool ChildResult::ExitedNormally() const {
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool ChildResult::Aborted() const {
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT;
}

std::string ScriptWithCommandLine(bool command_line,
                                  const std::string& script) {
  return (command_line ? "command-line\n" : "") + script;
}

std::string DescribeArguments(const std::vector<std::string>& arguments,
                              bool command_line) {
  return ::testing::PrintToString(arguments) +
         (command_line ? " with" : " without") + " command line";
}

ChildResult RunLoggingChild(const std::vector<std::string>& arguments,
                            const std::string& script,
                            const std::string& working_dir) {
  ChildResult result;
  ScopedTempDir io;
  const std::string in_path = io.Join("stdin");
  const std::string out_path = io.Join("stdout");
  const std::string err_path = io.Join("stderr");
  WriteFile(in_path, script);

  std::vector<std::string> words = {LOGGING_TEST_CHILD_PATH};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into the strings of words, which must stay unchanged until posix_spawn returns.
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, in_path.c_str(),
                                   O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // File actions run in the child, so the test's own working directory does not move.
  posix_spawn_file_actions_addchdir_np(&actions, working_dir.c_str());
  pid_t pid = -1;
  int error =
      posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    ADD_FAILURE() << "posix_spawn failed: " << error;
    return result;
  }
  // A signal may interrupt the wait; without the retry the status would stay unset.
  while (waitpid(pid, &result.status, 0) == -1 && errno == EINTR) {
  }
  result.out = ReadFile(out_path);
  result.err = ReadFile(err_path);
  return result;
}

}  // namespace test
}  // namespace logging
