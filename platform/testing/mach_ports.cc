#include "platform/testing/mach_ports.h"

#include <stdio.h>
#include <unistd.h>

#include <atomic>

#include "platform/mach/message_internal.h"
#include "platform/mach/port_name_table.h"

namespace platform_testing {

namespace {

std::atomic<bool> g_report_at_exit{false};

// Runs when the platform library is unloaded at process end, after the exit
// handlers (the toolkit's among them).
__attribute__((destructor)) void ReportAtExit() {
  if (!g_report_at_exit.load()) {
    return;
  }
  char line[64];
  int length =
      snprintf(line, sizeof(line), "mach at exit: %d receives in progress\n",
               platform_mach::ReceivesInProgress());
  if (length > 0 && write(1, line, static_cast<size_t>(length)) < 0) {
    return;
  }
}

}  // namespace

size_t MachPortNameCount() {
  return platform_mach::PortNameTable::Get()->NameCount();
}

int MachReceivesInProgress() {
  return platform_mach::ReceivesInProgress();
}

void ReportMachStateAtExit() {
  g_report_at_exit = true;
}

}  // namespace platform_testing
