#include "base/testing/thread_state.h"

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

namespace base_testing {

namespace {

std::string TaskFile(pid_t tid, const char* name) {
  return "/proc/self/task/" + std::to_string(tid) + "/" + name;
}

// The start of the file; empty when it cannot be read.
std::string ReadStart(const std::string& path) {
  FILE* file = fopen(path.c_str(), "r");
  if (!file) {
    return std::string();
  }
  char text[512];
  size_t n = fread(text, 1, sizeof(text) - 1, file);
  fclose(file);
  return std::string(text, n);
}

}  // namespace

pid_t CurrentThreadId() {
  return static_cast<pid_t>(syscall(SYS_gettid));
}

std::vector<pid_t> ThreadIds() {
  std::vector<pid_t> ids;
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) {
    return ids;
  }
  while (struct dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] != '.') {
      ids.push_back(static_cast<pid_t>(atoi(entry->d_name)));
    }
  }
  closedir(tasks);
  return ids;
}

bool ThreadSleepsInSyscall(pid_t tid, long number) {
  // The kernel writes the number of the call that a blocked thread is in,
  // "running" for a thread on a processor, and -1 for one blocked outside a
  // call.
  const std::string syscall_line = ReadStart(TaskFile(tid, "syscall"));
  if (syscall_line.empty() || syscall_line.compare(0, 7, "running") == 0) {
    return false;
  }
  char* end = nullptr;
  const long current = strtol(syscall_line.c_str(), &end, 10);
  return end != syscall_line.c_str() && current == number;
}

}  // namespace base_testing
