// This build's rules on top of the logging: where the default log file lies,
// and a mode in which only fatal messages are made. Both read the process
// command line each time they are asked and keep no state; where no process
// command line exists they leave the logging as it is.

#ifndef ENGINE_LOGGING_LOGGING_POLICY_H_
#define ENGINE_LOGGING_LOGGING_POLICY_H_

#include <string>

namespace logging {

// The fatal-only condition: the process command line exists, has
// "ferrolux-app" and does not have "enable-logging". While it holds, only
// "FATAL" messages are made, and no other message is written to standard
// error. Any thread may ask.
bool IsFatalOnlyLogging();

// The log-file name used when the start-up gave none. With "vesselforge" and
// without "ferrolux-app": the value of "user-data-dir", "/", "debug.log", the
// value used as it stands (an absent or non-ASCII one reads as empty and
// gives "/debug.log"). Otherwise "debug.log", relative to the working
// directory.
std::string GetDefaultLogFileName();

}  // namespace logging

#endif  // ENGINE_LOGGING_LOGGING_POLICY_H_
