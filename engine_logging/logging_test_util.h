// Helpers of the logging tests: private temporary directories, captured
// standard error, and runs of logging_test_child.

#ifndef ENGINE_LOGGING_LOGGING_TEST_UTIL_H_
#define ENGINE_LOGGING_LOGGING_TEST_UTIL_H_

#include <string>
#include <vector>

namespace logging {
namespace test {

// A fresh directory under /tmp whose name holds the process id; it is
// removed with everything in it when the holder goes.
class ScopedTempDir {
 public:
  ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;
  ~ScopedTempDir();

  const std::string& path() const { return path_; }
  // path() + "/" + name.
  std::string Join(const std::string& name) const;
  // The names of the entries in the directory, sorted.
  std::vector<std::string> List() const;

 private:
  std::string path_;
};

// The whole file; empty when it cannot be read.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& contents);
bool FileExists(const std::string& path);

// Sends file descriptor 2 to a file while it lives; the original standard
// error comes back when it goes.
class ScopedStderrCapture {
 public:
  ScopedStderrCapture();
  ScopedStderrCapture(const ScopedStderrCapture&) = delete;
  ScopedStderrCapture& operator=(const ScopedStderrCapture&) = delete;
  ~ScopedStderrCapture();

  // Everything written to standard error so far.
  std::string Read() const;

 private:
  ScopedTempDir dir_;
  int saved_stderr_;
};

struct ChildResult {
  // As waitpid reports it.
  int status = 0;
  std::string out;
  std::string err;

  bool ExitedNormally() const;
  bool Aborted() const;
};

// `script` after the line that makes the child's process command line from
// its arguments, or `script` alone when `command_line` is false.
std::string ScriptWithCommandLine(bool command_line, const std::string& script);

// "{ "--a", "--b" } with command line", for traces.
std::string DescribeArguments(const std::vector<std::string>& arguments,
                              bool command_line);

// Runs logging_test_child with `arguments` after its program name, in the
// working directory `working_dir`, with `script` as its standard input, and
// waits for it to end.
ChildResult RunLoggingChild(const std::vector<std::string>& arguments,
                            const std::string& script,
                            const std::string& working_dir);

}  // namespace test
}  // namespace logging

#endif  // ENGINE_LOGGING_LOGGING_TEST_UTIL_H_
