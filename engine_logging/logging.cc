#include "engine_logging/logging.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>

#include "base/no_destructor.h"
#include "engine_logging/command_line.h"
#include "engine_logging/logging_policy.h"
#include "engine_logging/vlog.h"

namespace logging {

namespace {

// Read by every statement without a lock. InitLogging writes the destination
// under the logging lock, so the file step, which reads it again under that
// lock, never sees the file destination before the name it goes with.
std::atomic<LoggingDestination> g_logging_destination{LOG_TO_STDERR};
std::atomic<int> g_min_log_level{LOGGING_INFO};
std::atomic<LogMessageHandlerFunction> g_log_message_handler{nullptr};
// Set up at most once, as the process command line never changes once made.
std::atomic<const VlogFilter*> g_vlog_filter{nullptr};

struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};

// What the logging lock guards.
struct LogFile {
  std::optional<std::string> name;
  std::unique_ptr<FILE, FileCloser> handle;
  LogLockingState locking = LOCK_LOG_FILE;
};

LogFile& GetLogFile() REQUIRES(GetLoggingLock()) {
  static NoDestructor<LogFile> log_file;
  return *log_file;
}

void SetUpVlogFilter() REQUIRES(GetLoggingLock()) {
  if (g_vlog_filter.load(std::memory_order_relaxed)) {
    return;
  }
  const base::CommandLine* command_line =
      base::CommandLine::ForCurrentProcess();
  if (!command_line ||
      !(command_line->HasSwitch("v") || command_line->HasSwitch("vmodule"))) {
    return;
  }
  static NoDestructor<VlogFilter> filter(
      command_line->GetSwitchValueASCII("v"),
      command_line->GetSwitchValueASCII("vmodule"));
  // Verbose messages are made only at or above the minimum level.
  SetMinLogLevel(std::min(GetMinLogLevel(), -filter->GetMaxLevel()));
  g_vlog_filter.store(filter.get(), std::memory_order_release);
}

void WriteSeverityName(std::ostream& out, LogSeverity severity) {
  switch (severity) {
    case LOGGING_INFO:
      out << "INFO";
      return;
    case LOGGING_WARNING:
      out << "WARNING";
      return;
    case LOGGING_ERROR:
      out << "ERROR";
      return;
    case LOGGING_FATAL:
      out << "FATAL";
      return;
  }
  if (severity < 0) {
    out << "VERBOSE" << -severity;
  } else {
    out << "SEVERITY" << severity;
  }
}

// "[ERROR 2027-01-01T03:10:05.123456Z 1234:1240 file.cc:42] ". The time is in
// UTC, which needs neither the time-zone file nor the environment.
void WritePrefix(std::ostream& out,
                 LogSeverity severity,
                 const char* file,
                 int line) {
  timespec now = {};
  clock_gettime(CLOCK_REALTIME, &now);
  tm utc = {};
  gmtime_r(&now.tv_sec, &utc);
  char time[64];
  snprintf(time, sizeof(time), "%04d-%02d-%02dT%02d:%02d:%02d.%06dZ",
           utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
           utc.tm_min, utc.tm_sec, static_cast<int>(now.tv_nsec / 1000));

  std::string_view base_name(file);
  size_t slash = base_name.rfind('/');
  if (slash != std::string_view::npos) {
    base_name.remove_prefix(slash + 1);
  }

  out << '[';
  WriteSeverityName(out, severity);
  out << ' ' << time << ' ' << getpid() << ':' << gettid() << ' ' << base_name
      << ':' << line << "] ";
}

void WriteToSystemLog(LogSeverity severity, const std::string& text) {
  int priority = LOG_DEBUG;
  if (severity >= LOGGING_FATAL) {
    priority = LOG_CRIT;
  } else if (severity == LOGGING_ERROR) {
    priority = LOG_ERR;
  } else if (severity == LOGGING_WARNING) {
    priority = LOG_WARNING;
  } else if (severity == LOGGING_INFO) {
    priority = LOG_INFO;
  }
  syslog(priority, "%s", text.c_str());
}

bool ShouldWriteToStderr(LogSeverity severity, LoggingDestination destination) {
  // This build's rule comes first: in the fatal-only mode nothing but "FATAL"
  // reaches standard error, whatever the destination says.
  if (IsFatalOnlyLogging() && severity != LOGGING_FATAL) {
    return false;
  }
  return (destination & LOG_TO_STDERR) ||
         (severity >= LOGGING_ERROR && (destination & ~LOG_TO_FILE) == 0);
}

// Writes every byte, retrying writes that a signal interrupted; any other
// failure gives up, as there is nowhere left to report it.
void WriteToStderr(std::string_view text) {
  while (!text.empty()) {
    ssize_t written = write(STDERR_FILENO, text.data(), text.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return;
    }
    text.remove_prefix(static_cast<size_t>(written));
  }
}

void WriteToLogFile(const std::string& text) EXCLUDES(GetLoggingLock()) {
  MutexLock lock(GetLoggingLock());
  if (!InitializeLogFileHandle()) {
    return;
  }
  // InitLogging may have dropped the file destination since this message
  // read it; then nothing is open and nothing is written.
  LogFile& log_file = GetLogFile();
  FILE* file = log_file.handle.get();
  if (!file) {
    return;
  }
  const bool lock_file = log_file.locking == LOCK_LOG_FILE;
  if (lock_file) {
    flock(fileno(file), LOCK_EX);
  }
  fwrite(text.data(), 1, text.size(), file);
  fflush(file);
  if (lock_file) {
    flock(fileno(file), LOCK_UN);
  }
}

}  // namespace

bool InitLogging(const LoggingSettings& settings) {
  MutexLock lock(GetLoggingLock());
  SetUpVlogFilter();

  LogFile& log_file = GetLogFile();
  // New settings start from a closed file, so that a new name, the deletion
  // and a dropped file destination all take effect.
  log_file.handle.reset();
  g_logging_destination.store(settings.logging_dest, std::memory_order_relaxed);
  if (!(settings.logging_dest & LOG_TO_FILE)) {
    return true;
  }

  if (!settings.log_file_path.empty()) {
    log_file.name = settings.log_file_path;
  }
  log_file.locking = settings.lock_log;
  if (settings.delete_old == DELETE_OLD_LOG_FILE) {
    if (!log_file.name) {
      log_file.name = GetDefaultLogFileName();
    }
    unlink(log_file.name->c_str());
  }
  return InitializeLogFileHandle();
}

void SetMinLogLevel(int level) {
  g_min_log_level.store(level, std::memory_order_relaxed);
}

int GetMinLogLevel() {
  return g_min_log_level.load(std::memory_order_relaxed);
}

void SetLogMessageHandler(LogMessageHandlerFunction handler) {
  g_log_message_handler.store(handler, std::memory_order_relaxed);
}

LogMessageHandlerFunction GetLogMessageHandler() {
  return g_log_message_handler.load(std::memory_order_relaxed);
}

bool ShouldCreateLogMessage(int severity) {
  // This build's rule, before every other test: in the fatal-only mode only
  // "FATAL" messages are made.
  if (IsFatalOnlyLogging() && severity != LOGGING_FATAL) {
    return false;
  }
  if (severity < GetMinLogLevel()) {
    return false;
  }
  return g_logging_destination.load(std::memory_order_relaxed) != LOG_NONE ||
         GetLogMessageHandler() != nullptr || severity >= LOGGING_ERROR;
}

int GetVlogLevel(std::string_view file) {
  if (const VlogFilter* filter =
          g_vlog_filter.load(std::memory_order_acquire)) {
    return filter->GetLevel(file);
  }
  return LOGGING_INFO - GetMinLogLevel();
}

Mutex* GetLoggingLock() {
  static NoDestructor<Mutex> lock;
  return lock.get();
}

bool InitializeLogFileHandle() {
  LogFile& log_file = GetLogFile();
  if (log_file.handle) {
    return true;
  }
  // This build's rule picks the name when the start-up gave none; the name
  // then stays, so the switches are read only once.
  if (!log_file.name) {
    log_file.name = GetDefaultLogFileName();
  }
  if (!(g_logging_destination.load(std::memory_order_relaxed) & LOG_TO_FILE)) {
    return true;
  }
  // "e": the descriptor must not leak into processes this one starts.
  log_file.handle.reset(fopen(log_file.name->c_str(), "ae"));
  return log_file.handle != nullptr;
}

std::string GetLogFileName() {
  MutexLock lock(GetLoggingLock());
  return GetLogFile().name.value_or(std::string());
}

LogMessage::LogMessage(const char* file, int line, LogSeverity severity)
    : severity_(severity), file_(file), line_(line) {
  WritePrefix(stream_, severity, file, line);
  message_start_ = static_cast<size_t>(stream_.tellp());
}

LogMessage::~LogMessage() {
  Flush();
}

void LogMessage::Flush() {
  // Writing may change errno, which the code around the statement must not
  // see.
  const int saved_errno = errno;
  stream_ << '\n';
  const std::string text = stream_.str();
  const LoggingDestination destination =
      g_logging_destination.load(std::memory_order_relaxed);

  // This build has no tracing and no crash reporter: a message records no
  // trace event and sets no crash key.

  // A handler that takes the message keeps it from every destination.
  LogMessageHandlerFunction handler = GetLogMessageHandler();
  const bool handled =
      handler && handler(severity_, file_, line_, message_start_, text);
  if (!handled) {
    // The system log, standard error and the log file, in that order.
    if (destination & LOG_TO_SYSTEM_DEBUG_LOG) {
      WriteToSystemLog(severity_, text);
    }
    if (ShouldWriteToStderr(severity_, destination)) {
      WriteToStderr(text);
    }
    if (destination & LOG_TO_FILE) {
      WriteToLogFile(text);
    }
  }

  // A fatal message ends the process; there is no assertion handler to call
  // instead.
  if (severity_ == LOGGING_FATAL) {
    abort();
  }
  errno = saved_errno;
}

}  // namespace logging
