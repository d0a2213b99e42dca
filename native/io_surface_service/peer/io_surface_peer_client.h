// The engine's side of the IOSurface port service protocol: a client that
// looks a service up and sends it IOSurface port rights (message 1) and
// releases (message 2), written from the protocol's message table. Used by
// the io_surface_peer program and by the service's benchmark.

#ifndef NATIVE_IO_SURFACE_SERVICE_PEER_IO_SURFACE_PEER_CLIENT_H_
#define NATIVE_IO_SURFACE_SERVICE_PEER_IO_SURFACE_PEER_CLIENT_H_

#include <memory>
#include <string>

#include "native/io_surface_service/io_surface_port_message.h"
#include "platform/mach/message.h"
#include "platform/mach/scoped_mach_port.h"

// Values the client puts into the descriptor's padding of message 1, which
// the service sends back unchanged.
constexpr mach_msg_size_t kPeerDescriptorPad1 = 0xa1b2c3d4;
constexpr unsigned kPeerDescriptorPad2 = 0xe5f6;

// One connection to a service. Not thread-safe: one thread uses it.
class IoSurfacePeerClient {
 public:
  // A client of the service `service` of this user, or null with the
  // reason in `error`.
  static std::unique_ptr<IoSurfacePeerClient> Connect(
      const std::string& service,
      std::string* error);
  IoSurfacePeerClient(const IoSurfacePeerClient&) = delete;
  IoSurfacePeerClient& operator=(const IoSurfacePeerClient&) = delete;
  // Releases the service's send right and destroys the reply port.
  ~IoSurfacePeerClient() = default;

  // Sends message 1 carrying `right` (a send right of this process, moved
  // to the service) with a send-once reply right unless `with_reply_port` is
  // false, and, with one, waits up to `timeout_ms` (without limit when
  // negative) for the reply into
  // `reply`. The result of the first mach_msg that fails, or
  // MACH_MSG_SUCCESS; MACH_RCV_INVALID_DATA when the first message on the
  // reply port is not a reply to message 1.
  mach_msg_return_t Register(mach_port_t right,
                             bool with_reply_port,
                             int timeout_ms,
                             IoSurfacePortMessage* reply);

  // Sends message 1 carrying `right` (moved, when not MACH_PORT_NULL) with
  // `reply` given as `reply_disposition` for its reply port instead of the
  // client's own, as a peer that answers elsewhere, or never reads, would.
  // The result of the send.
  mach_msg_return_t RegisterWithReplyPort(
      mach_port_t right,
      mach_port_t reply,
      mach_msg_type_name_t reply_disposition);

  // Sends message 2 for `name` (a name in the service's process), with a
  // reply port, so that a wrongful reply would show in the next Register.
  mach_msg_return_t Release(mach_port_name_t name);

  // Sends a message of `size` bytes (at least a header, a multiple of 4, at
  // most 64) with id `id` and a reply port; with `right`, as a complex message
  // carrying it in the port descriptor (then `size` is at least 40).
  mach_msg_return_t Send(mach_msg_id_t id, size_t size, mach_port_t right);

 private:
  IoSurfacePeerClient(ScopedMachSendRight service,
                      ScopedMachReceiveRight reply_port);

  // Message 1 or 2 as the protocol lays it out, with `reply` given as
  // `reply_disposition` (0 for none) for its reply port.
  IoSurfacePortMessage MakeMessage(
      mach_msg_id_t id,
      mach_port_t right,
      mach_port_t reply,
      mach_msg_type_name_t reply_disposition) const;
  // The same with the client's own reply port, or without one.
  IoSurfacePortMessage MakeMessage(mach_msg_id_t id,
                                   mach_port_t right,
                                   bool with_reply_port) const;

  const ScopedMachSendRight service_;
  const ScopedMachReceiveRight reply_port_;
};

#endif  // NATIVE_IO_SURFACE_SERVICE_PEER_IO_SURFACE_PEER_CLIENT_H_
