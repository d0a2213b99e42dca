/*
 * Talks to a Mach service by sending it fixed-layout messages over a send right obtained through
 * the bootstrap server. Connect must succeed first, since it supplies the two rights each client
 * holds: one to send to the service and one to receive replies. The sending methods build their
 * messages through MakeMessage and pass them to mach_msg without a send timeout. Register alone
 * goes on to wait for an answer; Release and Send also put the reply port in their messages but
 * return once the send is done.
 */
#include "native/io_surface_service/peer/io_surface_peer_client.h"

#include <string.h>

#include <algorithm>
#include <utility>

#include "platform/mach/bootstrap.h"
#include "platform/mach/mach_error.h"
#include "platform/mach/mach_port.h"

namespace {

constexpr size_t kMaxSize = 64;

}  // namespace

std::unique_ptr<IoSurfacePeerClient> IoSurfacePeerClient::Connect(
    const std::string& service,
    std::string* error) {
  mach_port_t server = MACH_PORT_NULL;
  kern_return_t result =
      bootstrap_look_up(bootstrap_port, service.c_str(), &server);
  if (result != BOOTSTRAP_SUCCESS) {
    *error = std::string("look up: ") + bootstrap_strerror(result);
    return nullptr;
  }
  // Owned from here on, so the early return below also gives the send right back.
  ScopedMachSendRight server_right(server);
  mach_port_t reply_port = MACH_PORT_NULL;
  result = mach_port_allocate(mach_task_self(), MACH_PORT_RIGHT_RECEIVE,
                              &reply_port);
  if (result != KERN_SUCCESS) {
    *error = std::string("reply port: ") + mach_error_string(result);
    return nullptr;
  }
  return std::unique_ptr<IoSurfacePeerClient>(new IoSurfacePeerClient(
      std::move(server_right), ScopedMachReceiveRight(reply_port)));
}

IoSurfacePeerClient::IoSurfacePeerClient(ScopedMachSendRight service,
                                         ScopedMachReceiveRight reply_port)
    : service_(std::move(service)), reply_port_(std::move(reply_port)) {}

IoSurfacePortMessage IoSurfacePeerClient::MakeMessage(
    mach_msg_id_t id,
    mach_port_t right,
    mach_port_t reply,
    mach_msg_type_name_t reply_disposition) const {
  IoSurfacePortMessage message = {};
  // COPY_SEND leaves service_ holding its right, so the client can send again. This assignment has
  // to precede the |= below, which adds to it.
  message.header.msgh_bits =
      MACH_MSGH_BITS(MACH_MSG_TYPE_COPY_SEND, reply_disposition);
  message.header.msgh_size = sizeof(message);
  message.header.msgh_remote_port = service_.get();
  message.header.msgh_local_port = reply;
  message.header.msgh_id = id;
  // Without a right the message stays a simple one: no complex bit, a descriptor count of 0 and a
  // zeroed descriptor.
  if (right != MACH_PORT_NULL) {
    message.header.msgh_bits |= MACH_MSGH_BITS_COMPLEX;
    message.body.msgh_descriptor_count = 1;
    message.descriptor.name = right;
    message.descriptor.pad1 = kPeerDescriptorPad1;
    message.descriptor.pad2 = kPeerDescriptorPad2;
    // MOVE_SEND hands the caller's send right over with the message, so after a successful send
    // the caller no longer owns it.
    message.descriptor.disposition = MACH_MSG_TYPE_MOVE_SEND;
    message.descriptor.type = MACH_MSG_PORT_DESCRIPTOR;
  }
  return message;
}

IoSurfacePortMessage IoSurfacePeerClient::MakeMessage(
    mach_msg_id_t id,
    mach_port_t right,
    bool with_reply_port) const {
  // MAKE_SEND_ONCE derives a fresh send-once right from the receive right for each message, so the
  // reply port needs no send right of its own.
  return with_reply_port ? MakeMessage(id, right, reply_port_.get(),
                                       MACH_MSG_TYPE_MAKE_SEND_ONCE)
                         : MakeMessage(id, right, MACH_PORT_NULL, 0);
}

mach_msg_return_t IoSurfacePeerClient::Register(mach_port_t right,
                                                bool with_reply_port,
                                                int timeout_ms,
                                                IoSurfacePortMessage* reply) {
  IoSurfacePortMessage message =
      MakeMessage(kIoSurfaceRegisterPortId, right, with_reply_port);
  mach_msg_return_t result =
      mach_msg(&message.header, MACH_SEND_MSG, sizeof(message), 0,
               MACH_PORT_NULL, MACH_MSG_TIMEOUT_NONE, MACH_PORT_NULL);
  if (result != MACH_MSG_SUCCESS || !with_reply_port) {
    return result;
  }
  // The kernel appends a trailer to what it delivers, so the receive buffer needs room beyond the
  // message itself.
  struct {
    IoSurfacePortMessage message;
    mach_msg_trailer_t trailer;
  } received = {};
  // A negative timeout_ms drops MACH_RCV_TIMEOUT and waits indefinitely, 0 polls, and 10000 waits
  // up to ten seconds. The max keeps a negative value from turning into a huge unsigned one.
  result = mach_msg(&received.message.header,
                    MACH_RCV_MSG | (timeout_ms >= 0 ? MACH_RCV_TIMEOUT : 0), 0,
                    sizeof(received), reply_port_.get(),
                    static_cast<mach_msg_timeout_t>(std::max(timeout_ms, 0)),
                    MACH_PORT_NULL);
  if (result != MACH_MSG_SUCCESS) {
    return result;
  }
  *reply = received.message;
  // A reply carries the same id as the request. With another id the caller gets
  // MACH_RCV_INVALID_DATA, though *reply has already been filled in.
  return reply->header.msgh_id == kIoSurfaceRegisterPortId
             ? MACH_MSG_SUCCESS
             : MACH_RCV_INVALID_DATA;
}

mach_msg_return_t IoSurfacePeerClient::RegisterWithReplyPort(
    mach_port_t right,
    mach_port_t reply,
    mach_msg_type_name_t reply_disposition) {
  // The caller picks the reply port and its disposition, so any answer goes there and this returns
  // just the result of the send.
  IoSurfacePortMessage message =
      MakeMessage(kIoSurfaceRegisterPortId, right, reply, reply_disposition);
  return mach_msg(&message.header, MACH_SEND_MSG, sizeof(message), 0,
                  MACH_PORT_NULL, MACH_MSG_TIMEOUT_NONE, MACH_PORT_NULL);
}

mach_msg_return_t IoSurfacePeerClient::Release(mach_port_name_t name) {
  IoSurfacePortMessage message =
      MakeMessage(kIoSurfaceReleaseNameId, MACH_PORT_NULL, true);
  message.port_name = name;
  return mach_msg(&message.header, MACH_SEND_MSG, sizeof(message), 0,
                  MACH_PORT_NULL, MACH_MSG_TIMEOUT_NONE, MACH_PORT_NULL);
}

mach_msg_return_t IoSurfacePeerClient::Send(mach_msg_id_t id,
                                            size_t size,
                                            mach_port_t right) {
  alignas(mach_msg_header_t) uint8_t bytes[kMaxSize] = {};
  if (size > kMaxSize || size < sizeof(mach_msg_header_t)) {
    return MACH_SEND_INVALID_DATA;
  }
  IoSurfacePortMessage message = MakeMessage(id, right, true);
  // Sizes other than the message's own are allowed: with a 44-byte message, 64 sends it followed
  // by 20 zero bytes, and 30 sends its first 30 bytes.
  memcpy(bytes, &message, std::min(size, sizeof(message)));
  auto* header = reinterpret_cast<mach_msg_header_t*>(bytes);
  return mach_msg(header, MACH_SEND_MSG, static_cast<mach_msg_size_t>(size), 0,
                  MACH_PORT_NULL, MACH_MSG_TIMEOUT_NONE, MACH_PORT_NULL);
}
