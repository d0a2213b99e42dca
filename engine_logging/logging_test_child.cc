// A process of its own for the logging tests: its arguments are its command
// line, and it follows a script read from standard input, one command a line:
//
//   command-line                    make the process command line from argv
//   init DEST PATH|- lock|nolock delete|append
//                                   InitLogging; prints "init 1" or "init 0"
//   min LEVEL                       SetMinLogLevel
//   handler take|pass               a handler that prints "handler TEXT" and
//                                   takes or passes on each message
//   should SEVERITY                 prints "should SEVERITY 1" or "... 0"
//   log INFO|WARNING|ERROR|FATAL|VLOG1|VLOG2 TEXT
//                                   the logging statement; its operand prints
//                                   "made TEXT" when it is evaluated
//   write SEVERITY TEXT             a message handed to the writer directly,
//                                   without asking whether it is made
//   name                            InitializeLogFileHandle under the lock,
//                                   then prints "name NAME"
//
// Numbers are decimal. After the script it prints "done" and exits with 0; a
// line it does not understand exits with 2.

#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <iostream>
#include <sstream>
#include <string>

#include "engine_logging/command_line.h"
#include "engine_logging/logging.h"

namespace {

// Unbuffered, so that what was printed survives a fatal message.
void Print(const std::string& line) {
  std::string text = line + "\n";
  fwrite(text.data(), 1, text.size(), stdout);
}

std::string Made(const std::string& text) {
  Print("made " + text);
  return text;
}

bool TakingHandler(int, const char*, int, size_t start, const std::string& s) {
  Print("handler " + s.substr(start, s.size() - start - 1));
  return true;
}

bool PassingHandler(int, const char*, int, size_t start, const std::string& s) {
  Print("handler " + s.substr(start, s.size() - start - 1));
  return false;
}

bool Log(const std::string& severity, const std::string& text) {
  if (severity == "INFO") {
    LOG(INFO) << Made(text);
  } else if (severity == "WARNING") {
    LOG(WARNING) << Made(text);
  } else if (severity == "ERROR") {
    LOG(ERROR) << Made(text);
  } else if (severity == "FATAL") {
    LOG(FATAL) << Made(text);
  } else if (severity == "VLOG1") {
    VLOG(1) << Made(text);
  } else if (severity == "VLOG2") {
    VLOG(2) << Made(text);
  } else {
    return false;
  }
  return true;
}

bool Run(const std::string& line, int argc, char** argv) {
  std::istringstream in(line);
  std::string command;
  in >> command;
  std::string rest;
  std::getline(in >> std::ws, rest);
  std::istringstream args(rest);

  if (command == "command-line") {
    base::CommandLine::Init(argc, argv);
  } else if (command == "init") {
    logging::LoggingSettings settings;
    std::string path, lock, old_file;
    if (!(args >> settings.logging_dest >> path >> lock >> old_file)) {
      return false;
    }
    settings.log_file_path = path == "-" ? "" : path;
    settings.lock_log =
        lock == "lock" ? logging::LOCK_LOG_FILE : logging::DONT_LOCK_LOG_FILE;
    settings.delete_old = old_file == "delete"
                              ? logging::DELETE_OLD_LOG_FILE
                              : logging::APPEND_TO_OLD_LOG_FILE;
    Print(logging::InitLogging(settings) ? "init 1" : "init 0");
  } else if (command == "min") {
    int level;
    if (!(args >> level)) {
      return false;
    }
    logging::SetMinLogLevel(level);
  } else if (command == "handler") {
    logging::SetLogMessageHandler(rest == "take" ? TakingHandler
                                                 : PassingHandler);
  } else if (command == "should") {
    int severity;
    if (!(args >> severity)) {
      return false;
    }
    Print("should " + std::to_string(severity) + " " +
          (logging::ShouldCreateLogMessage(severity) ? "1" : "0"));
  } else if (command == "log") {
    std::string severity, text;
    args >> severity >> std::ws;
    std::getline(args, text);
    return Log(severity, text);
  } else if (command == "write") {
    int severity;
    std::string text;
    if (!(args >> severity >> std::ws)) {
      return false;
    }
    std::getline(args, text);
    logging::LogMessage(__FILE__, __LINE__, severity).stream() << text;
  } else if (command == "name") {
    {
      MutexLock lock(logging::GetLoggingLock());
      logging::InitializeLogFileHandle();
    }
    Print("name " + logging::GetLogFileName());
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  // A fatal message aborts; no core file may land in the working directory.
  rlimit no_core = {0, 0};
  setrlimit(RLIMIT_CORE, &no_core);

  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && !Run(line, argc, argv)) {
      Print("bad line: " + line);
      return 2;
    }
  }
  Print("done");
  return 0;
}
