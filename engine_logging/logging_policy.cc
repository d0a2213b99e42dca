/*
 * Derives two logging decisions from the process command line: whether only fatal messages are let
 * through, and the default log-file name. The switches count by presence alone, except
 * "user-data-dir", whose value becomes part of a path.
 */
#include "engine_logging/logging_policy.h"

#include "engine_logging/command_line.h"

namespace logging {

namespace {

constexpr char kVesselforgeSwitch[] = "vesselforge";
constexpr char kFerroluxAppSwitch[] = "ferrolux-app";
constexpr char kEnableLoggingSwitch[] = "enable-logging";
constexpr char kUserDataDirSwitch[] = "user-data-dir";

constexpr char kDefaultLogFileName[] = "debug.log";

}  // namespace

bool IsFatalOnlyLogging() {
  const base::CommandLine* command_line =
      base::CommandLine::ForCurrentProcess();
  return command_line && command_line->HasSwitch(kFerroluxAppSwitch) &&
         !command_line->HasSwitch(kEnableLoggingSwitch);
}

std::string GetDefaultLogFileName() {
  const base::CommandLine* command_line =
      base::CommandLine::ForCurrentProcess();
  if (command_line && command_line->HasSwitch(kVesselforgeSwitch) &&
      !command_line->HasSwitch(kFerroluxAppSwitch)) {
    // The slash is added unconditionally: "/data/profile/" gives "/data/profile//debug.log".
    return command_line->GetSwitchValueASCII(kUserDataDirSwitch) + "/" +
           kDefaultLogFileName;
  }
  return kDefaultLogFileName;
}

}  // namespace logging
