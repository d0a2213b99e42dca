#include "engine_logging/testing/logging_child.h"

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

#include "base/testing/file_contents.h"
#include "base/testing/scoped_temp_dir.h"
#include "gtest/gtest.h"

extern char** environ;

namespace engine_logging_testing {

using base_testing::ReadFile;
using base_testing::ScopedTempDir;
using base_testing::WriteFile;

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
  posix_spawn_file_actions_addchdir_np(&actions, working_dir.c_str());
  pid_t pid = -1;
  int error =
      posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    ADD_FAILURE() << "posix_spawn failed: " << error;
    return result;
  }
  while (waitpid(pid, &result.status, 0) == -1 && errno == EINTR) {
  }
  result.out = ReadFile(out_path);
  result.err = ReadFile(err_path);
  return result;
}

}  // namespace engine_logging_testing
