// Test readers of this process's Mach state: port rights and their user
// references, and what mach_port_* do not tell.

#ifndef PLATFORM_TESTING_MACH_PORTS_H_
#define PLATFORM_TESTING_MACH_PORTS_H_

#include <stddef.h>

#include "platform/mach/port.h"

namespace platform_testing {

// The user references of the send right that `name` holds; 0 when the name
// holds none (it names another right, or nothing any more).
mach_port_urefs_t SendRightReferences(mach_port_name_t name);

// How many names of this process denote a right or a dead name, the task's
// and the bootstrap port's aside.
size_t MachPortNameCount();

// How many threads of this process are inside a mach_msg receive.
int MachReceivesInProgress();

// Arms a report that the platform writes to standard output as the process
// ends, after every exit handler has run: the line "mach at exit: <n>
// receives in progress\n".
void ReportMachStateAtExit();

}  // namespace platform_testing

#endif  // PLATFORM_TESTING_MACH_PORTS_H_
