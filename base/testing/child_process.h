// Test support: a child process with its own main, whose standard input,
// output and error are pipes of the test.

#ifndef BASE_TESTING_CHILD_PROCESS_H_
#define BASE_TESTING_CHILD_PROCESS_H_

#include <sys/types.h>

#include <string>
#include <vector>

#include "base/scoped_fd.h"

namespace base_testing {

class ChildProcess {
 public:
  static constexpr int kDefaultTimeoutMs = 20000;

  // Starts `program` with `arguments` after its name. See started().
  ChildProcess(const std::string& program,
               const std::vector<std::string>& arguments);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Kills the child (SIGKILL) and reaps it when it has not been waited for.
  ~ChildProcess();

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // One line of standard output, without its line end; false at the end of
  // the output or when none came within `timeout_ms`.
  bool ReadLine(std::string* line, int timeout_ms = kDefaultTimeoutMs);
  // Writes `text` to the child's standard input.
  bool Write(const std::string& text);
  void CloseStdin();
  // Waits for the child to end and stores its waitpid status; false when it
  // did not end within `timeout_ms`.
  bool Wait(int* status, int timeout_ms = kDefaultTimeoutMs);
  // Closes the child's standard input and waits for it to end; its waitpid
  // status, -1 when it did not end in time.
  int Finish(int timeout_ms = kDefaultTimeoutMs);
  // What the child wrote to standard error until it closed it (or the
  // timeout passed).
  std::string ReadStderr(int timeout_ms = kDefaultTimeoutMs);

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  ScopedFd stdin_;
  ScopedFd stdout_;
  ScopedFd stderr_;
  ScopedFd pidfd_;
  std::string pending_output_;
};

}  // namespace base_testing

#endif  // BASE_TESTING_CHILD_PROCESS_H_
