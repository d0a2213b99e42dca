// The message of the IOSurface port service protocol, shared with the
// engine's processes.

#ifndef NATIVE_IO_SURFACE_SERVICE_IO_SURFACE_PORT_MESSAGE_H_
#define NATIVE_IO_SURFACE_SERVICE_IO_SURFACE_PORT_MESSAGE_H_

#include <stddef.h>

#include "platform/mach/message.h"

// The message of the protocol, 44 bytes in host byte order. Message 1
// carries an IOSurface's port right in `descriptor` and a reply port; the
// reply is the same message with the right's name here in `port_name`.
// Message 2 names, in `port_name`, a name to release.
struct IoSurfacePortMessage {
  mach_msg_header_t header;               // offset 0
  mach_msg_body_t body;                   // offset 24
  mach_msg_port_descriptor_t descriptor;  // offset 28
  mach_port_name_t port_name;             // offset 40
};
static_assert(sizeof(IoSurfacePortMessage) == 44);
static_assert(offsetof(IoSurfacePortMessage, body) == 24);
static_assert(offsetof(IoSurfacePortMessage, descriptor) == 28);
static_assert(offsetof(IoSurfacePortMessage, port_name) == 40);

// The message ids of the protocol.
constexpr mach_msg_id_t kIoSurfaceRegisterPortId = 1;
constexpr mach_msg_id_t kIoSurfaceReleaseNameId = 2;

#endif  // NATIVE_IO_SURFACE_SERVICE_IO_SURFACE_PORT_MESSAGE_H_
