// Texts of kernel and Mach IPC return codes.

#ifndef PLATFORM_MACH_MACH_ERROR_H_
#define PLATFORM_MACH_MACH_ERROR_H_

#include "platform/mach/kern_return.h"

typedef kern_return_t mach_error_t;

extern "C" {

// The platform's text for `error_value`, for instance "(os/kern) invalid
// name" or "(ipc/rcv) timed out": a static string, never null. Codes of the
// kernel and of Mach IPC (send, receive, interface generator) have their own
// texts; others give "unknown error code", or, for an unknown subsystem of
// those two systems, "(operating system/?) unknown subsystem error" and
// "(ipc/?) unknown subsystem error". Any thread.
const char* mach_error_string(mach_error_t error_value);

}  // extern "C"

#endif  // PLATFORM_MACH_MACH_ERROR_H_
