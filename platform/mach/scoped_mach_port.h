// Holders of Mach port rights in this task's name table.

#ifndef PLATFORM_MACH_SCOPED_MACH_PORT_H_
#define PLATFORM_MACH_SCOPED_MACH_PORT_H_

#include "base/scoped_generic.h"
#include "platform/mach/mach_port.h"

struct ScopedMachSendRightTraits {
  static constexpr mach_port_t InvalidValue() { return MACH_PORT_NULL; }
  // One user reference of a send right, a send-once right or a dead name.
  static void Free(mach_port_t name) {
    mach_port_deallocate(mach_task_self(), name);
  }
};

struct ScopedMachReceiveRightTraits {
  static constexpr mach_port_t InvalidValue() { return MACH_PORT_NULL; }
  // Destroys the receive right: the port dies.
  static void Free(mach_port_t name) {
    mach_port_mod_refs(mach_task_self(), name, MACH_PORT_RIGHT_RECEIVE, -1);
  }
};

// Owns one user reference of a send right (or a send-once right, or a dead
// name) and releases it when destroyed or reset.
using ScopedMachSendRight =
    ScopedGeneric<mach_port_t, ScopedMachSendRightTraits>;

// Owns a receive right and destroys it when destroyed or reset.
using ScopedMachReceiveRight =
    ScopedGeneric<mach_port_t, ScopedMachReceiveRightTraits>;

#endif  // PLATFORM_MACH_SCOPED_MACH_PORT_H_
