// Test readers of this process's Mach state beyond what mach_port_* tell.

#ifndef PLATFORM_TESTING_MACH_PORTS_H_
#define PLATFORM_TESTING_MACH_PORTS_H_

#include <stddef.h>

namespace platform_testing {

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
