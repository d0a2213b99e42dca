// Test support of the logging tests: runs of logging_test_child.

#ifndef ENGINE_LOGGING_TESTING_LOGGING_CHILD_H_
#define ENGINE_LOGGING_TESTING_LOGGING_CHILD_H_

#include <string>
#include <vector>

namespace engine_logging_testing {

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

}  // namespace engine_logging_testing

#endif  // ENGINE_LOGGING_TESTING_LOGGING_CHILD_H_
