// The task's own port and the calls that manage the rights of its name
// table. Every call may be made from any thread. `task` must be
// mach_task_self_ (another value gives MACH_SEND_INVALID_DEST, as a call to an
// invalid task port does on the platform).
//
// Rights live in this process's name table (see port_name_table.h): a name
// holds a receive right, send rights, one send-once right or a dead name, with
// user references for send rights and dead names. A send right to a port that
// has died turns into a dead name, with the same user references, when it is
// next looked at.

#ifndef PLATFORM_MACH_MACH_PORT_H_
#define PLATFORM_MACH_MACH_PORT_H_

#include "platform/mach/kern_return.h"
#include "platform/mach/message.h"
#include "platform/mach/port.h"

extern "C" {

// The name of this task's own port; pinned: its last reference cannot be
// given up.
extern mach_port_t mach_task_self_;
#define mach_task_self() mach_task_self_

// Makes a new right under a new name: MACH_PORT_RIGHT_RECEIVE (a new port)
// or MACH_PORT_RIGHT_DEAD_NAME (one user reference). Port sets are not
// provided (KERN_NOT_SUPPORTED); other rights give KERN_INVALID_VALUE.
kern_return_t mach_port_allocate(ipc_space_t task,
                                 mach_port_right_t right,
                                 mach_port_name_t* name);

// Releases one user reference of a send right, a send-once right or a dead
// name; the name goes away with its last reference. A name that holds only a
// receive right gives KERN_INVALID_RIGHT; MACH_PORT_NULL and MACH_PORT_DEAD
// do nothing.
kern_return_t mach_port_deallocate(ipc_space_t task, mach_port_name_t name);

// Adds `delta` user references to the `right` of `name`. For
// MACH_PORT_RIGHT_RECEIVE the delta is 0 or -1; -1 destroys the receive right
// (the port dies: every receive on it fails at once, also one that is blocked,
// and senders find it dead); send rights under the same name then become a
// dead name. Errors: KERN_INVALID_NAME, KERN_INVALID_RIGHT (the name does not
// hold that right), KERN_INVALID_VALUE (a count below zero, or an unknown
// right), KERN_UREFS_OVERFLOW.
kern_return_t mach_port_mod_refs(ipc_space_t task,
                                 mach_port_name_t name,
                                 mach_port_right_t right,
                                 mach_port_delta_t delta);

// The user references that `name` holds for `right`: 1 or 0 for receive and
// send-once rights, the count for send rights and dead names.
kern_return_t mach_port_get_refs(ipc_space_t task,
                                 mach_port_name_t name,
                                 mach_port_right_t right,
                                 mach_port_urefs_t* refs);

// The MACH_PORT_TYPE_* bits of the rights that `name` holds.
kern_return_t mach_port_type(ipc_space_t task,
                             mach_port_name_t name,
                             mach_port_type_t* type);

// Inserts the right that `poly` gives with disposition `poly_poly` under
// `name`. Since a process holds one name per port, `name` is the name that
// the port already has here: MACH_MSG_TYPE_MAKE_SEND on a receive right's own
// name adds a send right, MACH_MSG_TYPE_COPY_SEND on a send right's name a user
// reference. A name that denotes another port gives KERN_NAME_EXISTS, a port
// that already has another name KERN_RIGHT_EXISTS; choosing a new name is not
// provided (KERN_NOT_SUPPORTED).
kern_return_t mach_port_insert_right(ipc_space_t task,
                                     mach_port_name_t name,
                                     mach_port_t poly,
                                     mach_msg_type_name_t poly_poly);

}  // extern "C"

#endif  // PLATFORM_MACH_MACH_PORT_H_
