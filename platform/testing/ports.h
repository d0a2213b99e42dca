// Test readers of this process's Mach port rights.

#ifndef PLATFORM_TESTING_PORTS_H_
#define PLATFORM_TESTING_PORTS_H_

#include "platform/mach/port.h"

namespace platform_testing {

// The user references of the send right that `name` holds; 0 when the name
// holds none (it names another right, or nothing any more).
mach_port_urefs_t SendRightReferences(mach_port_name_t name);

}  // namespace platform_testing

#endif  // PLATFORM_TESTING_PORTS_H_
