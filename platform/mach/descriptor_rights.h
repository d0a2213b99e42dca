// For other pieces of the platform stand-in (not for the system's code):
// send rights to objects that the stand-in represents by a descriptor, such
// as an IOSurface's memory file. Such a right travels in messages like any
// other send right, and arrives in the receiver under a name of its own.

#ifndef PLATFORM_MACH_DESCRIPTOR_RIGHTS_H_
#define PLATFORM_MACH_DESCRIPTOR_RIGHTS_H_

#include "platform/mach/port.h"

extern "C" {

// Inserts a send right with one user reference to the object behind `fd`
// into this process's name table and returns its name. The table keeps a
// duplicate of `fd`; the caller keeps `fd`. When this process already has a
// name for that object (any descriptor of the same open file), that name
// gains a user reference and is returned. MACH_PORT_NULL when `fd` is not an
// open descriptor or the table is full. Any thread.
mach_port_t platform_mach_insert_send_right(int fd);

// A new descriptor (close-on-exec) of the object behind `name` when the name
// holds a send right, -1 otherwise. The caller owns it and closes it. It is
// made while the name table is locked, so it is the object that the name held
// then, even when another thread releases the name at once. Any thread.
int platform_mach_copy_send_right_descriptor(mach_port_t name);

}  // extern "C"

#endif  // PLATFORM_MACH_DESCRIPTOR_RIGHTS_H_
