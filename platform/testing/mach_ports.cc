/*
 * Reads port rights through the Mach calls and the rest from the platform's own tables.
 * ReportMachStateAtExit only sets a flag, which the library's destructor function reads as the
 * process ends.
 */
#include "platform/testing/mach_ports.h"

#include <stdio.h>
#include <unistd.h>

#include <atomic>

#include "platform/mach/mach_port.h"
#include "platform/mach/message_internal.h"
#include "platform/mach/port_name_table.h"

namespace platform_testing {

mach_port_urefs_t SendRightReferences(mach_port_name_t name) {
  mach_port_type_t type = MACH_PORT_TYPE_NONE;
  // The type is a set of bits, as one name can hold a receive and a send right together, so the
  // send bit is tested alone.
  if (mach_port_type(mach_task_self(), name, &type) != KERN_SUCCESS ||
      !(type & MACH_PORT_TYPE_SEND)) {
    return 0;
  }
  mach_port_urefs_t references = 0;
  if (mach_port_get_refs(mach_task_self(), name, MACH_PORT_RIGHT_SEND,
                         &references) != KERN_SUCCESS) {
    return 0;
  }
  return references;
}

namespace {

std::atomic<bool> g_report_at_exit{false};

// Runs when this library is unloaded at process end, after the exit
// handlers (the toolkit's among them).
__attribute__((destructor)) void ReportAtExit() {
  if (!g_report_at_exit.load()) {
    return;
  }
  // The fixed text takes 36 bytes and an int at most 11, so the line and its terminator (48) fit.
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
