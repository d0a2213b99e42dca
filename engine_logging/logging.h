// The engine's logging: severities, destinations (standard error, the system
// log, a log file), the logging statements and their writer.
//
// Until InitLogging runs, the destination is standard error only. Every
// function here may be called from any thread; the settings are process-wide
// and meant to be set once at start-up.

#ifndef ENGINE_LOGGING_LOGGING_H_
#define ENGINE_LOGGING_LOGGING_H_

#include <stddef.h>
#include <stdint.h>

#include <sstream>
#include <string>
#include <string_view>

#include "base/mutex.h"
#include "base/thread_annotations.h"

namespace logging {

// Destination flags; any combination, LOG_NONE for none.
using LoggingDestination = uint32_t;
inline constexpr LoggingDestination LOG_NONE = 0;
inline constexpr LoggingDestination LOG_TO_FILE = 0x1;
inline constexpr LoggingDestination LOG_TO_SYSTEM_DEBUG_LOG = 0x2;
inline constexpr LoggingDestination LOG_TO_STDERR = 0x4;

// Whether a write to the log file holds an exclusive lock on it, so that the
// messages of several processes sharing the file do not interleave.
enum LogLockingState : int32_t { LOCK_LOG_FILE = 0, DONT_LOCK_LOG_FILE = 1 };

// Whether InitLogging deletes an existing log file before opening it.
enum OldFileDeletionState : int32_t {
  DELETE_OLD_LOG_FILE = 0,
  APPEND_TO_OLD_LOG_FILE = 1
};

struct LoggingSettings {
  LoggingDestination logging_dest = LOG_TO_STDERR;
  // Used only with LOG_TO_FILE; empty means the default name.
  std::string log_file_path;
  LogLockingState lock_log = LOCK_LOG_FILE;
  OldFileDeletionState delete_old = APPEND_TO_OLD_LOG_FILE;
};

// Severities, lowest first; verbose level n is severity -n.
using LogSeverity = int;
inline constexpr LogSeverity LOGGING_VERBOSE = -1;
inline constexpr LogSeverity LOGGING_INFO = 0;
inline constexpr LogSeverity LOGGING_WARNING = 1;
inline constexpr LogSeverity LOGGING_ERROR = 2;
inline constexpr LogSeverity LOGGING_FATAL = 3;

// Replaces the destination with the settings' one. When the process command
// line has "v" or "vmodule", first sets up the verbose filter they describe
// (once; it lowers the minimum level to the most verbose level it turns on).
// With LOG_TO_FILE: a non-empty path becomes the log-file name, the old file
// is deleted unless the settings append to it, and the file is opened;
// returns whether it opened. Without LOG_TO_FILE returns true and touches no
// file. A log file opened earlier is closed first.
bool InitLogging(const LoggingSettings& settings);

// Messages below the minimum level (LOGGING_INFO at start) are not made.
void SetMinLogLevel(int level);
int GetMinLogLevel();

// A handler sees every made message before the destinations do: the
// severity, the statement's file and line, the offset in `str` where the
// message follows its prefix, and the full text ending in "\n". Returning
// true takes the message: the system log, standard error and the log file
// then do not get it (a fatal message still ends the process). It runs on the
// logging thread, outside every lock, and must not log.
using LogMessageHandlerFunction = bool (*)(int severity,
                                           const char* file,
                                           int line,
                                           size_t message_start,
                                           const std::string& str);
// Null removes the handler.
void SetLogMessageHandler(LogMessageHandlerFunction handler);
LogMessageHandlerFunction GetLogMessageHandler();

// Whether a message of `severity` is made at all. The logging statements ask
// it before they evaluate or format anything.
bool ShouldCreateLogMessage(int severity);

// The highest verbose level that is on in `file` (a __FILE__ path): from the
// verbose filter when one is set up, otherwise from the minimum level.
int GetVlogLevel(std::string_view file);

// The logging lock guards the log-file name and the open log file. Hold it
// only around InitializeLogFileHandle, and never log while holding it.
Mutex* GetLoggingLock();

// Makes sure the log file is open when the file destination is set. When no
// name has been given, builds the default one first (see
// GetDefaultLogFileName in logging_policy.h); that name then stays, whether or
// not the file destination is set. Returns true when the file is open or the
// file destination is not set; false when opening failed (a later call tries
// again).
bool InitializeLogFileHandle() REQUIRES(GetLoggingLock());

// The log-file name, empty while none has been given or built.
std::string GetLogFileName();

// One message of a logging statement: its text is collected in stream() and
// written to the destinations when it is destroyed. For a "FATAL" message
// the destructor does not return: it ends the process. Used on one thread.
class LogMessage {
 public:
  LogMessage(const char* file, int line, LogSeverity severity);
  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;
  ~LogMessage();

  std::ostream& stream() { return stream_; }
  LogSeverity severity() const { return severity_; }

 private:
  // Writes the finished text to every destination in turn.
  void Flush();

  const LogSeverity severity_;
  const char* const file_;
  const int line_;
  std::ostringstream stream_;
  // Where the message starts in stream_, after the prefix.
  size_t message_start_ = 0;
};

// Lets a statement's stream expression stand where a void expression is
// needed: `condition ? (void)0 : Voidify() & stream`.
struct Voidify {
  void operator&(std::ostream&) {}
};

}  // namespace logging

// The statements evaluate and format their operands only when the message is
// made: `LOG(INFO) << Expensive();` calls nothing when "INFO" is not made.
#define LOGGING_LAZY_STREAM(stream, condition) \
  !(condition) ? (void)0 : ::logging::Voidify() & (stream)

#define LOG_IS_ON(severity) \
  (::logging::ShouldCreateLogMessage(::logging::LOGGING_##severity))

#define VLOG_IS_ON(verbose_level)                         \
  (::logging::ShouldCreateLogMessage(-(verbose_level)) && \
   (verbose_level) <= ::logging::GetVlogLevel(__FILE__))

// LOG(INFO), LOG(WARNING), LOG(ERROR), LOG(FATAL).
#define LOG(severity)                                                          \
  LOGGING_LAZY_STREAM(                                                         \
      ::logging::LogMessage(__FILE__, __LINE__, ::logging::LOGGING_##severity) \
          .stream(),                                                           \
      LOG_IS_ON(severity))

// VLOG(n) with n >= 1: a verbose message of level n.
#define VLOG(verbose_level)                                                 \
  LOGGING_LAZY_STREAM(                                                      \
      ::logging::LogMessage(__FILE__, __LINE__, -(verbose_level)).stream(), \
      VLOG_IS_ON(verbose_level))

#endif  // ENGINE_LOGGING_LOGGING_H_
