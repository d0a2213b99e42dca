// The Mach interface of the platform stand-in: port names and rights of this
// process, messages and the bootstrap namespace.

#ifndef PLATFORM_MACH_MACH_H_
#define PLATFORM_MACH_MACH_H_

#include "platform/mach/bootstrap.h"
#include "platform/mach/kern_return.h"
#include "platform/mach/mach_error.h"
#include "platform/mach/mach_port.h"
#include "platform/mach/message.h"
#include "platform/mach/port.h"

#endif  // PLATFORM_MACH_MACH_H_
