// The bootstrap namespace: services published by name for the processes of
// one user.
//
// Each user has a namespace of its own, out of reach of other users' processes:
// they can neither look a service up in it nor reach a service's port through
// it (see bootstrap_namespace.h).

#ifndef PLATFORM_MACH_BOOTSTRAP_H_
#define PLATFORM_MACH_BOOTSTRAP_H_

#include "platform/mach/kern_return.h"
#include "platform/mach/port.h"

typedef char name_t[128];

#define BOOTSTRAP_MAX_NAME_LEN 128

#define BOOTSTRAP_SUCCESS 0
#define BOOTSTRAP_NOT_PRIVILEGED 1100
#define BOOTSTRAP_NAME_IN_USE 1101
#define BOOTSTRAP_UNKNOWN_SERVICE 1102
#define BOOTSTRAP_SERVICE_ACTIVE 1103
#define BOOTSTRAP_BAD_COUNT 1104
#define BOOTSTRAP_NO_MEMORY 1105
#define BOOTSTRAP_NO_CHILDREN 1106

extern "C" {

// This process's send right to its bootstrap server; pinned.
extern mach_port_t bootstrap_port;

// Makes a new port and publishes it as `service_name` (a NUL-terminated name
// of at most 127 bytes) in the namespace of this process's effective user;
// `*sp` receives the name of its receive right. The service stays published
// until its receive right is destroyed (or the process ends). Any thread.
// Results: BOOTSTRAP_SUCCESS; BOOTSTRAP_SERVICE_ACTIVE when a live service of
// this user, in any process, has the name (a name left by a process that has
// ended is taken over); BOOTSTRAP_NOT_PRIVILEGED when the namespace cannot be
// made this user's alone; KERN_INVALID_ARGUMENT for a null, empty or too
// long name; MACH_SEND_INVALID_DEST when `bp` is not bootstrap_port.
kern_return_t bootstrap_check_in(mach_port_t bp,
                                 const name_t service_name,
                                 mach_port_t* sp);

// Gives a send right to the port published as `service_name` in this user's
// namespace; `*sp` receives its name here (a process that holds that port's
// receive right gets its receive right's name). Any thread. Results:
// BOOTSTRAP_SUCCESS; BOOTSTRAP_UNKNOWN_SERVICE when no live service has the
// name; BOOTSTRAP_NOT_PRIVILEGED when the namespace, or the process that
// answers for the name, is not this user's; KERN_INVALID_ARGUMENT and
// MACH_SEND_INVALID_DEST as for bootstrap_check_in.
kern_return_t bootstrap_look_up(mach_port_t bp,
                                const name_t service_name,
                                mach_port_t* sp);

// The platform's text for a bootstrap result ("Service name already exists",
// "Unknown service name", ...); other codes give mach_error_string's text.
const char* bootstrap_strerror(kern_return_t r);

}  // extern "C"

#endif  // PLATFORM_MACH_BOOTSTRAP_H_
