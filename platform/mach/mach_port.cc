/*
 * Puts the C calls for port rights in front of the process-wide PortNameTable, which holds the
 * state and does the work. The mach_port_* calls first check that the task is this process and
 * then pass their arguments on. The two platform_mach_* calls take no task; they carry descriptors
 * across the table's border, where ownership changes hands.
 */
#include "platform/mach/mach_port.h"

#include <fcntl.h>

#include "base/scoped_fd.h"
#include "platform/mach/descriptor_rights.h"
#include "platform/mach/port_name_table.h"

using platform_mach::PortNameTable;

mach_port_t mach_task_self_ = PortNameTable::kTaskSelfName;

namespace {

bool IsSelf(ipc_space_t task) {
  return PortNameTable::Get()->IsTaskSelf(task);
}

}  // namespace

kern_return_t mach_port_allocate(ipc_space_t task,
                                 mach_port_right_t right,
                                 mach_port_name_t* name) {
  // The task is checked before the other arguments, so a wrong task together with a null `name`
  // gives MACH_SEND_INVALID_DEST, not KERN_INVALID_ARGUMENT.
  if (!IsSelf(task)) {
    return MACH_SEND_INVALID_DEST;
  }
  if (!name) {
    return KERN_INVALID_ARGUMENT;
  }
  switch (right) {
    case MACH_PORT_RIGHT_RECEIVE:
      return PortNameTable::Get()->AllocateReceiveRight(name);
    case MACH_PORT_RIGHT_DEAD_NAME:
      return PortNameTable::Get()->AllocateDeadName(name);
    case MACH_PORT_RIGHT_PORT_SET:
      return KERN_NOT_SUPPORTED;
    // Reached, for instance, by MACH_PORT_RIGHT_SEND: send rights are derived from an existing
    // port and are not allocated alone.
    default:
      return KERN_INVALID_VALUE;
  }
}

kern_return_t mach_port_deallocate(ipc_space_t task, mach_port_name_t name) {
  if (!IsSelf(task)) {
    return MACH_SEND_INVALID_DEST;
  }
  return PortNameTable::Get()->Deallocate(name);
}

kern_return_t mach_port_mod_refs(ipc_space_t task,
                                 mach_port_name_t name,
                                 mach_port_right_t right,
                                 mach_port_delta_t delta) {
  if (!IsSelf(task)) {
    return MACH_SEND_INVALID_DEST;
  }
  return PortNameTable::Get()->ModRefs(name, right, delta);
}

kern_return_t mach_port_get_refs(ipc_space_t task,
                                 mach_port_name_t name,
                                 mach_port_right_t right,
                                 mach_port_urefs_t* refs) {
  if (!IsSelf(task)) {
    return MACH_SEND_INVALID_DEST;
  }
  return PortNameTable::Get()->GetRefs(name, right, refs);
}

kern_return_t mach_port_type(ipc_space_t task,
                             mach_port_name_t name,
                             mach_port_type_t* type) {
  if (!IsSelf(task)) {
    return MACH_SEND_INVALID_DEST;
  }
  return PortNameTable::Get()->Type(name, type);
}

kern_return_t mach_port_insert_right(ipc_space_t task,
                                     mach_port_name_t name,
                                     mach_port_t poly,
                                     mach_msg_type_name_t poly_poly) {
  if (!IsSelf(task)) {
    return MACH_SEND_INVALID_DEST;
  }
  return PortNameTable::Get()->InsertRight(name, poly, poly_poly);
}

mach_port_t platform_mach_insert_send_right(int fd) {
  if (fd < 0) {
    return MACH_PORT_NULL;
  }
  // The table gets a descriptor of its own, so the caller may close `fd` at once. The call also
  // fails for a number that is not open, and when the process has no descriptor left to give.
  int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) {
    return MACH_PORT_NULL;
  }
  // The ScopedFd hands the duplicate over; from here on this function must not close it.
  return PortNameTable::Get()->InsertSendRight(ScopedFd(copy));
}

int platform_mach_copy_send_right_descriptor(mach_port_t name) {
  // release() takes the descriptor out of the temporary ScopedFd, which would otherwise close it
  // before the caller could use it.
  return PortNameTable::Get()->CopySendRightDescriptor(name).release();
}
