// Fuzzes a running IOSurface service with arbitrary messages of 0 to 64
// bytes, with and without a port descriptor and a reply port; the reply port
// is one that the harness drains, a right that is no port, a port that is
// dead, or a port that nobody drains, whose queue is full. After each
// message the service must answer a message 1 of the harness (it neither
// crashed nor hung), and the process must hold exactly the rights it held
// before, apart from the one that the protocol keeps: the right that a
// message 1 carried whose reply, with the name, was delivered, which the
// harness then gives back with message 2 as the engine would. Every other
// right that a message brought is released by the service.
//
// Input: two bytes of choices (below), then the message's bytes.

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "base/no_destructor.h"
#include "base/scoped_fd.h"
#include "native/io_surface_service/io_surface_port_message.h"
#include "native/toolkit.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/foundation/ns_dictionary.h"
#include "platform/foundation/ns_number.h"
#include "platform/io_surface/io_surface.h"
#include "platform/mach/bootstrap.h"
#include "platform/mach/descriptor_rights.h"
#include "platform/mach/mach_error.h"
#include "platform/mach/mach_port.h"
#include "platform/mach/scoped_mach_port.h"
#include "platform/testing/mach_ports.h"

namespace {

constexpr size_t kMaxMessageSize = 64;
constexpr mach_msg_timeout_t kAnswerTimeoutMs = 5000;

// The first choices byte.
constexpr uint8_t kWithReplyPort = 1 << 0;
constexpr uint8_t kReplyAsSendRight = 1 << 1;  // else a send-once right
constexpr uint8_t kWithDescriptor = 1 << 2;
constexpr int kDescriptorRightShift = 3;     // two bits: which right
constexpr uint8_t kRegisterId = 1 << 5;      // msgh_id 1
constexpr uint8_t kReleaseOwnName = 1 << 6;  // msgh_id 2 for a name here
// The second: which reply port, in its two low bits.
enum ReplyPort { kDrained, kNotAPort, kDeadPort, kUndrained };
constexpr size_t kChoiceBytes = 2;

[[noreturn]] void Fail(const char* what, kern_return_t result) {
  fprintf(stderr, "io_surface_service_fuzzer: %s: %s\n", what,
          mach_error_string(result));
  abort();
}

mach_port_urefs_t SendRefs(mach_port_name_t name) {
  mach_port_urefs_t refs = 0;
  kern_return_t result =
      mach_port_get_refs(mach_task_self(), name, MACH_PORT_RIGHT_SEND, &refs);
  if (result != KERN_SUCCESS) {
    Fail("get refs", result);
  }
  return refs;
}

mach_port_t NewReceiveRight() {
  mach_port_t port = MACH_PORT_NULL;
  kern_return_t result =
      mach_port_allocate(mach_task_self(), MACH_PORT_RIGHT_RECEIVE, &port);
  if (result != KERN_SUCCESS) {
    Fail("allocate", result);
  }
  return port;
}

// A port whose every sender finds it dead, as when a peer shut it down; its
// receive right stays here.
mach_port_t NewDeadPort() {
  const mach_port_t port = NewReceiveRight();
  kern_return_t result = mach_port_insert_right(mach_task_self(), port, port,
                                                MACH_MSG_TYPE_MAKE_SEND);
  if (result != KERN_SUCCESS) {
    Fail("insert right", result);
  }
  // Inserted above: the send right goes, the receive right stays.
  const ScopedMachSendRight send_right(port);
  const ScopedFd send_end(platform_mach_copy_send_right_descriptor(port));
  if (!send_end.is_valid() || shutdown(send_end.get(), SHUT_RDWR) != 0) {
    Fail("shut down", KERN_FAILURE);
  }
  return port;
}

// A port whose queue is full and stays so: nobody receives from it.
mach_port_t NewUndrainedPort() {
  const mach_port_t port = NewReceiveRight();
  mach_msg_header_t message = {};
  message.msgh_bits = MACH_MSGH_BITS(MACH_MSG_TYPE_MAKE_SEND, 0);
  message.msgh_size = sizeof(message);
  message.msgh_remote_port = port;
  while (mach_msg(&message, MACH_SEND_MSG | MACH_SEND_TIMEOUT, sizeof(message),
                  0, MACH_PORT_NULL, 0, MACH_PORT_NULL) == MACH_MSG_SUCCESS) {
  }
  return port;
}

IOSurfaceRef NewSurface() {
  ScopedAutoreleasePool pool;
  NSObject* keys[] = {kIOSurfaceWidth, kIOSurfaceHeight};
  NSObject* values[] = {NSNumber::numberWithInt(2), NSNumber::numberWithInt(2)};
  return IOSurfaceCreate(NSDictionary::dictionaryWithObjects(values, keys, 2));
}

// The harness: the service, and the engine's side of it in this process.
class Harness {
 public:
  Harness()
      : name_("io-surface-service-fuzzer." + std::to_string(getpid())),
        surfaces_{NewSurface(), NewSurface()} {
    create_io_surface_service(name_.c_str());
    kern_return_t result =
        bootstrap_look_up(bootstrap_port, name_.c_str(), &service_);
    if (result != BOOTSTRAP_SUCCESS) {
      Fail("look up", result);
    }
    for (int i = 0; i < 2; ++i) {
      surface_rights_[i] = IOSurfaceCreateMachPort(surfaces_[i]);
    }
    reply_port_ = NewReceiveRight();
    spare_port_ = NewReceiveRight();
    sync_port_ = NewReceiveRight();
    object_file_ = memfd_create("io_surface_service_fuzzer", MFD_CLOEXEC);
    not_a_port_ = platform_mach_insert_send_right(object_file_);
    if (!MACH_PORT_VALID(not_a_port_)) {
      Fail("insert send right", KERN_FAILURE);
    }
    dead_port_ = NewDeadPort();
    undrained_port_ = NewUndrainedPort();
    for (mach_port_name_t name : Tracked()) {
      baseline_refs_.push_back(SendRefs(name));
    }
    baseline_names_ = platform_testing::MachPortNameCount();
  }

  void Run(const uint8_t* data, size_t size) {
    if (size < kChoiceBytes) {
      return;
    }
    const uint8_t choices = data[0];
    const ReplyPort reply_port = static_cast<ReplyPort>(data[1] & 3);
    const size_t message_size = std::min(size - kChoiceBytes, kMaxMessageSize);
    alignas(IoSurfacePortMessage) uint8_t bytes[kMaxMessageSize] = {};
    memcpy(bytes, data + kChoiceBytes, message_size);

    // The fields that decide delivery and rights come from the choices; the
    // rest stays as the input has it.
    IoSurfacePortMessage message;
    memcpy(&message, bytes, sizeof(message));
    const bool with_reply = choices & kWithReplyPort;
    const bool complex = choices & kWithDescriptor;
    mach_msg_type_name_t reply_disposition = 0;
    if (with_reply) {
      reply_disposition = choices & kReplyAsSendRight
                              ? MACH_MSG_TYPE_MAKE_SEND
                              : MACH_MSG_TYPE_MAKE_SEND_ONCE;
      if (reply_port == kNotAPort) {
        // Only a copy can be made of it.
        reply_disposition = MACH_MSG_TYPE_COPY_SEND;
      }
    }
    message.header.msgh_bits =
        MACH_MSGH_BITS(MACH_MSG_TYPE_COPY_SEND, reply_disposition);
    message.header.msgh_remote_port = service_;
    message.header.msgh_local_port =
        with_reply ? ReplyPortName(reply_port) : MACH_PORT_NULL;
    message.header.msgh_voucher_port = MACH_PORT_NULL;
    if (choices & kRegisterId) {
      message.header.msgh_id = kIoSurfaceRegisterPortId;
    }
    if (choices & kReleaseOwnName) {
      message.header.msgh_id = kIoSurfaceReleaseNameId;
      message.port_name = surface_rights_[0];
    }
    int carried = -1;  // index into Tracked()
    if (complex) {
      message.header.msgh_bits |= MACH_MSGH_BITS_COMPLEX;
      message.body.msgh_descriptor_count = 1;
      message.descriptor.type = MACH_MSG_PORT_DESCRIPTOR;
      carried = CarryRight((choices >> kDescriptorRightShift) & 3,
                           &message.descriptor);
    }
    memcpy(bytes, &message, std::min(sizeof(message), sizeof(bytes)));

    const mach_msg_return_t sent =
        mach_msg(reinterpret_cast<mach_msg_header_t*>(bytes), MACH_SEND_MSG,
                 static_cast<mach_msg_size_t>(message_size), 0, MACH_PORT_NULL,
                 MACH_MSG_TIMEOUT_NONE, MACH_PORT_NULL);
    if (carried == kFreshRight && sent != MACH_MSG_SUCCESS) {
      // The fresh right was not moved away.
      mach_port_deallocate(mach_task_self(), surface_rights_[0]);
    }
    const bool delivered =
        sent == MACH_MSG_SUCCESS && message_size <= sizeof(message);
    const bool registered = delivered && complex &&
                            message.header.msgh_id == kIoSurfaceRegisterPortId;

    Sync();
    mach_port_name_t reported = DrainReplies();
    // Only a full message 1 is answered with the name at its end, and only a
    // reply port that takes the reply delivers it, which keeps the right.
    // The drained port takes every reply. The one that nobody drains takes a
    // reply to a send-once right until it holds all it can, so whether that
    // reply went out, and the right stayed, is read from the references.
    const bool answered =
        registered && with_reply && message_size == sizeof(message);
    bool kept = answered && reply_port == kDrained;
    if (answered && reply_port == kUndrained &&
        reply_disposition == MACH_MSG_TYPE_MAKE_SEND_ONCE) {
      kept = SendRefs(Tracked()[Kept(carried)]) > baseline_refs_[Kept(carried)];
    }
    if (kept && reply_port == kDrained &&
        reported != Tracked()[Kept(carried)]) {
      Fail("no reply with the registered name", KERN_FAILURE);
    }

    // The protocol keeps exactly the reported right; give it back.
    for (size_t i = 0; i < Tracked().size(); ++i) {
      const mach_port_urefs_t expected =
          baseline_refs_[i] + (kept && Kept(carried) == i ? 1 : 0);
      if (SendRefs(Tracked()[i]) != expected) {
        Fail("references changed", KERN_FAILURE);
      }
    }
    if (kept) {
      SendRelease(Tracked()[Kept(carried)]);
      if (SendRefs(Tracked()[Kept(carried)]) != baseline_refs_[Kept(carried)]) {
        Fail("message 2 did not release the reported right", KERN_FAILURE);
      }
    }
    if (platform_testing::MachPortNameCount() != baseline_names_) {
      Fail("a right was left behind", KERN_FAILURE);
    }
  }

 private:
  static constexpr int kFreshRight = 3;

  // The names whose send references the harness follows: a reply port
  // made a send right joins the reply port's name.
  std::array<mach_port_name_t, 7> Tracked() const {
    return {surface_rights_[0], surface_rights_[1], spare_port_,    reply_port_,
            not_a_port_,        dead_port_,         undrained_port_};
  }

  mach_port_name_t ReplyPortName(ReplyPort choice) const {
    switch (choice) {
      case kDrained:
        return reply_port_;
      case kNotAPort:
        return not_a_port_;
      case kDeadPort:
        return dead_port_;
      case kUndrained:
        return undrained_port_;
    }
    return MACH_PORT_NULL;
  }

  // Puts a right into `descriptor` and says which one (`choice` 0 to 3):
  // copies of the two surfaces' rights, a send right made from a receive
  // right, or a fresh right to the first surface, moved.
  int CarryRight(int choice, mach_msg_port_descriptor_t* descriptor) {
    switch (choice) {
      case 0:
      case 1:
        descriptor->name = surface_rights_[choice];
        descriptor->disposition = MACH_MSG_TYPE_COPY_SEND;
        return choice;
      case 2:
        descriptor->name = spare_port_;
        descriptor->disposition = MACH_MSG_TYPE_MAKE_SEND;
        return choice;
      default:
        // Joins the first surface's name, then leaves it with the message.
        descriptor->name = IOSurfaceCreateMachPort(surfaces_[0]);
        descriptor->disposition = MACH_MSG_TYPE_MOVE_SEND;
        return kFreshRight;
    }
  }

  // The tracked name that a carried right arrives under in this process.
  static size_t Kept(int carried) {
    return carried == kFreshRight ? 0 : static_cast<size_t>(carried);
  }

  // Message 1 of the harness, answered once the service has dealt with
  // every message before it.
  void Sync() {
    IoSurfacePortMessage ping = {};
    ping.header.msgh_bits =
        MACH_MSGH_BITS(MACH_MSG_TYPE_COPY_SEND, MACH_MSG_TYPE_MAKE_SEND_ONCE);
    ping.header.msgh_size = sizeof(ping);
    ping.header.msgh_remote_port = service_;
    ping.header.msgh_local_port = sync_port_;
    ping.header.msgh_id = kIoSurfaceRegisterPortId;
    kern_return_t result =
        mach_msg(&ping.header, MACH_SEND_MSG, sizeof(ping), 0, MACH_PORT_NULL,
                 MACH_MSG_TIMEOUT_NONE, MACH_PORT_NULL);
    if (result != MACH_MSG_SUCCESS) {
      Fail("sync send", result);
    }
    struct {
      IoSurfacePortMessage message;
      mach_msg_trailer_t trailer;
    } answer;
    result =
        mach_msg(&answer.message.header, MACH_RCV_MSG | MACH_RCV_TIMEOUT, 0,
                 sizeof(answer), sync_port_, kAnswerTimeoutMs, MACH_PORT_NULL);
    if (result != MACH_MSG_SUCCESS) {
      Fail("the service did not answer", result);
    }
  }

  // Takes every reply waiting; the name that the last one reported.
  mach_port_name_t DrainReplies() {
    mach_port_name_t reported = MACH_PORT_NULL;
    for (;;) {
      struct {
        IoSurfacePortMessage message;
        mach_msg_trailer_t trailer;
      } reply;
      kern_return_t result =
          mach_msg(&reply.message.header, MACH_RCV_MSG | MACH_RCV_TIMEOUT, 0,
                   sizeof(reply), reply_port_, 0, MACH_PORT_NULL);
      if (result == MACH_RCV_TIMED_OUT) {
        return reported;
      }
      if (result != MACH_MSG_SUCCESS) {
        Fail("drain", result);
      }
      if (reply.message.header.msgh_id != kIoSurfaceRegisterPortId) {
        Fail("a reply to another message than 1", KERN_FAILURE);
      }
      if (reply.message.header.msgh_size == sizeof(reply.message)) {
        reported = reply.message.port_name;
      }
    }
  }

  // Message 2 for `name`, once the service has dealt with it.
  void SendRelease(mach_port_name_t name) {
    IoSurfacePortMessage release = {};
    release.header.msgh_bits = MACH_MSGH_BITS(MACH_MSG_TYPE_COPY_SEND, 0);
    release.header.msgh_size = sizeof(release);
    release.header.msgh_remote_port = service_;
    release.header.msgh_id = kIoSurfaceReleaseNameId;
    release.port_name = name;
    kern_return_t result =
        mach_msg(&release.header, MACH_SEND_MSG, sizeof(release), 0,
                 MACH_PORT_NULL, MACH_MSG_TIMEOUT_NONE, MACH_PORT_NULL);
    if (result != MACH_MSG_SUCCESS) {
      Fail("release send", result);
    }
    Sync();
  }

  const std::string name_;
  IOSurfaceRef surfaces_[2];
  mach_port_t service_ = MACH_PORT_NULL;
  mach_port_t surface_rights_[2] = {};
  mach_port_t reply_port_ = MACH_PORT_NULL;
  mach_port_t spare_port_ = MACH_PORT_NULL;
  mach_port_t sync_port_ = MACH_PORT_NULL;
  // Reply ports that cannot take a reply: a right to a memory file, a port
  // that a peer shut down, and a port whose queue is full.
  int object_file_ = -1;
  mach_port_t not_a_port_ = MACH_PORT_NULL;
  mach_port_t dead_port_ = MACH_PORT_NULL;
  mach_port_t undrained_port_ = MACH_PORT_NULL;
  std::vector<mach_port_urefs_t> baseline_refs_;
  size_t baseline_names_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built on the first input, never destroyed: the service keeps running
  // until the process ends.
  static NoDestructor<Harness> harness;
  harness->Run(data, size);
  return 0;
}
