/*
 * Reads a send right's user references in two kernel queries: the name's type, then the count.
 */
#include "platform/testing/ports.h"

#include "platform/mach/mach_port.h"

namespace platform_testing {

mach_port_urefs_t SendRightReferences(mach_port_name_t name) {
  mach_port_type_t type = MACH_PORT_TYPE_NONE;
  if (mach_port_type(mach_task_self(), name, &type) != KERN_SUCCESS ||
      !(type & MACH_PORT_TYPE_SEND)) {
    return 0;
  }
  mach_port_urefs_t references = 0;
  // The right may go away between the two queries, so a failure here reads as 0 too.
  if (mach_port_get_refs(mach_task_self(), name, MACH_PORT_RIGHT_SEND,
                         &references) != KERN_SUCCESS) {
    return 0;
  }
  return references;
}

}  // namespace platform_testing
