// The IOSurface service's round trip of message 1, split where each cost
// arises, each side by side with its baseline in one run
// (bench/paired_timing.h): the service against a bare mach_msg exchange of
// the same message through the stand-in, and that exchange against the
// same bytes and descriptors on bare SOCK_SEQPACKET sockets, also with both
// ends on one thread, which leaves out the wakeups and shows the stand-in's
// own work per message.

#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>

#include "base/scoped_fd.h"
#include "bench/paired_timing.h"
#include "benchmark/benchmark.h"
#include "native/io_surface_service/io_surface_port_message.h"
#include "native/io_surface_service/peer/io_surface_peer_client.h"
#include "native/toolkit.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/foundation/ns_dictionary.h"
#include "platform/foundation/ns_number.h"
#include "platform/foundation/scoped_typeref.h"
#include "platform/io_surface/io_surface.h"
#include "platform/mach/descriptor_passing.h"
#include "platform/mach/descriptor_rights.h"
#include "platform/mach/mach_port.h"
#include "platform/mach/scoped_mach_port.h"

namespace {

// As the engine's blocking receive of a reply.
constexpr int kNoTimeout = -1;

// Receives message 1 on `port` with mach_msg and answers it as the service
// does (the carried right's name in the reply, sent without waiting to the
// send-once reply right), with nothing else around it. False once the port
// is gone.
bool MachEchoOnce(mach_port_t port) {
  struct {
    IoSurfacePortMessage message;
    mach_msg_trailer_t trailer;
  } buffer = {};
  IoSurfacePortMessage& message = buffer.message;
  if (mach_msg(&message.header, MACH_RCV_MSG, 0, sizeof(buffer), port,
               MACH_MSG_TIMEOUT_NONE, MACH_PORT_NULL) != MACH_MSG_SUCCESS) {
    return false;
  }
  message.port_name = message.descriptor.name;
  message.header.msgh_local_port = MACH_PORT_NULL;
  message.body.msgh_descriptor_count = 0;
  message.descriptor.name = MACH_PORT_NULL;
  mach_msg(&message.header, MACH_SEND_MSG | MACH_SEND_TIMEOUT,
           message.header.msgh_size, 0, MACH_PORT_NULL, 0, MACH_PORT_NULL);
  return true;
}

// A port of this thread's own with a send right, for the one-thread runs.
class EchoPort {
 public:
  EchoPort() {
    if (mach_port_allocate(mach_task_self(), MACH_PORT_RIGHT_RECEIVE, &port_) !=
            KERN_SUCCESS ||
        mach_port_insert_right(mach_task_self(), port_, port_,
                               MACH_MSG_TYPE_MAKE_SEND) != KERN_SUCCESS) {
      port_ = MACH_PORT_NULL;
    }
  }
  ~EchoPort() {
    if (MACH_PORT_VALID(port_)) {
      mach_port_mod_refs(mach_task_self(), port_, MACH_PORT_RIGHT_RECEIVE, -1);
      mach_port_deallocate(mach_task_self(), port_);
    }
  }
  bool ok() const { return MACH_PORT_VALID(port_); }
  mach_port_t port() const { return port_; }

 private:
  mach_port_t port_ = MACH_PORT_NULL;
};

// A bare service: a thread that answers message 1 on a port of its own with
// MachEchoOnce.
class MachEchoThread {
 public:
  MachEchoThread() {
    if (mach_port_allocate(mach_task_self(), MACH_PORT_RIGHT_RECEIVE, &port_) ==
            KERN_SUCCESS &&
        mach_port_insert_right(mach_task_self(), port_, port_,
                               MACH_MSG_TYPE_MAKE_SEND) == KERN_SUCCESS) {
      thread_ = std::thread([this] { Echo(); });
    }
  }
  ~MachEchoThread() {
    if (thread_.joinable()) {
      // Destroying the receive right ends the blocked receive.
      mach_port_mod_refs(mach_task_self(), port_, MACH_PORT_RIGHT_RECEIVE, -1);
      thread_.join();
      mach_port_deallocate(mach_task_self(), port_);
    }
  }

  bool ok() const { return thread_.joinable(); }
  // A send right to the echo's port, which the thread keeps.
  mach_port_t port() const { return port_; }

 private:
  void Echo() {
    while (MachEchoOnce(port_)) {
    }
  }

  mach_port_t port_ = MACH_PORT_NULL;
  std::thread thread_;
};

// The same exchange on bare SOCK_SEQPACKET sockets: the request's 44 bytes
// go with two descriptors (the carried object, and the send end of the
// client's reply socket); a thread receives them, answers 44 bytes on the
// reply descriptor and closes both. What the stand-in's mach_msg is built
// on, without the name table.
class SeqpacketEcho {
 public:
  SeqpacketEcho() {
    int requests[2], replies[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, requests) != 0) {
      return;
    }
    request_client_.reset(requests[0]);
    request_server_.reset(requests[1]);
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, replies) != 0) {
      return;
    }
    reply_receiver_.reset(replies[0]);
    reply_sender_.reset(replies[1]);
  }

  bool ok() const { return reply_sender_.is_valid(); }

  // The client's request: `message` carrying `object`.
  bool Send(const IoSurfacePortMessage& message, int object) {
    const int fds[] = {object, reply_sender_.get()};
    return platform_mach::SendWithDescriptors(request_client_.get(), &message,
                                              sizeof(message), fds, 2,
                                              MSG_NOSIGNAL) == sizeof(message);
  }
  // The client's wait for the answer.
  bool ReceiveReply(IoSurfacePortMessage* message) {
    return recv(reply_receiver_.get(), message, sizeof(*message), 0) ==
           sizeof(*message);
  }

  // The echo's side: receives one request, answers it on the reply
  // descriptor and closes both. False once the client's end shut down.
  bool EchoOnce() {
    IoSurfacePortMessage message;
    struct iovec iov = {&message, sizeof(message)};
    alignas(struct cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))];
    struct msghdr header = {};
    header.msg_iov = &iov;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof(control);
    const ssize_t size =
        recvmsg(request_server_.get(), &header, MSG_CMSG_CLOEXEC);
    if (size <= 0) {
      return false;
    }
    ScopedFd fds[2];
    size_t count = 0;
    platform_mach::ForEachArrivedDescriptor(&header, [&](int fd) {
      if (count < 2) {
        fds[count++].reset(fd);
      } else {
        close(fd);
      }
    });
    if (count == 2) {
      send(fds[1].get(), &message, size, MSG_NOSIGNAL);
    }
    return true;
  }

  // Ends the echo: a thread blocked in EchoOnce returns false.
  void ShutDown() { shutdown(request_client_.get(), SHUT_RDWR); }

 private:
  ScopedFd request_client_;
  ScopedFd request_server_;
  ScopedFd reply_receiver_;
  ScopedFd reply_sender_;
};

// SeqpacketEcho's echo on a thread of its own.
class SeqpacketEchoThread {
 public:
  SeqpacketEchoThread() {
    if (echo_.ok()) {
      thread_ = std::thread([this] {
        while (echo_.EchoOnce()) {
        }
      });
    }
  }
  ~SeqpacketEchoThread() {
    if (thread_.joinable()) {
      echo_.ShutDown();
      thread_.join();
    }
  }

  bool ok() const { return thread_.joinable(); }

  // One round trip of `message` carrying `object`.
  bool RoundTrip(IoSurfacePortMessage* message, int object) {
    return echo_.Send(*message, object) && echo_.ReceiveReply(message);
  }

 private:
  SeqpacketEcho echo_;
  std::thread thread_;
};

ScopedTypeRef<IOSurfaceRef> NewSurface() {
  ScopedAutoreleasePool pool;
  NSObject* keys[] = {kIOSurfaceWidth, kIOSurfaceHeight};
  NSObject* values[] = {NSNumber::numberWithInt(64),
                        NSNumber::numberWithInt(64)};
  return ScopedTypeRef<IOSurfaceRef>(
      IOSurfaceCreate(NSDictionary::dictionaryWithObjects(values, keys, 2)),
      OwnershipPolicy::kAssume);
}

// The right that each message 1 carries: a send right to an IOSurface. In
// this one process the receiver's copy joins the same name, so each round
// trip leaves one more reference, which the receiver's owner then gives
// back, as set_ns_view_surface would.
class CarriedRight {
 public:
  CarriedRight() : surface_(NewSurface()) {
    if (surface_) {
      right_ = IOSurfaceCreateMachPort(surface_.get());
    }
  }
  ~CarriedRight() {
    if (MACH_PORT_VALID(right_)) {
      mach_port_deallocate(mach_task_self(), right_);
    }
  }
  bool ok() const { return MACH_PORT_VALID(right_); }
  mach_port_t get() const { return right_; }
  // The reference that a message moves away.
  void AddReference() const {
    mach_port_mod_refs(mach_task_self(), right_, MACH_PORT_RIGHT_SEND, 1);
  }
  // The reference that the receiver's copy added.
  void GiveBack() const { mach_port_deallocate(mach_task_self(), right_); }

 private:
  ScopedTypeRef<IOSurfaceRef> surface_;
  mach_port_t right_ = MACH_PORT_NULL;
};

// Message 1 and the room for its reply.
struct MessageBuffer {
  IoSurfacePortMessage message;
  mach_msg_trailer_t trailer;
};

// Message 1 to `port`, as the peer client builds it, carrying `right`.
void BuildMessage1(mach_port_t port,
                   mach_port_t reply_port,
                   const CarriedRight& right,
                   MessageBuffer* buffer) {
  *buffer = {};
  IoSurfacePortMessage& message = buffer->message;
  message.header.msgh_bits =
      MACH_MSGH_BITS(MACH_MSG_TYPE_COPY_SEND, MACH_MSG_TYPE_MAKE_SEND_ONCE) |
      MACH_MSGH_BITS_COMPLEX;
  message.header.msgh_size = sizeof(message);
  message.header.msgh_remote_port = port;
  message.header.msgh_local_port = reply_port;
  message.header.msgh_id = kIoSurfaceRegisterPortId;
  message.body.msgh_descriptor_count = 1;
  message.descriptor.name = right.get();
  message.descriptor.disposition = MACH_MSG_TYPE_MOVE_SEND;
  message.descriptor.type = MACH_MSG_PORT_DESCRIPTOR;
}

// Message 1 to `echo`'s port and its reply.
bool MachRoundTrip(const MachEchoThread& echo,
                   mach_port_t reply_port,
                   const CarriedRight& right) {
  MessageBuffer buffer;
  BuildMessage1(echo.port(), reply_port, right, &buffer);
  IoSurfacePortMessage& message = buffer.message;
  right.AddReference();
  const bool ok =
      mach_msg(&message.header, MACH_SEND_MSG | MACH_RCV_MSG, sizeof(message),
               sizeof(buffer), reply_port, MACH_MSG_TIMEOUT_NONE,
               MACH_PORT_NULL) == MACH_MSG_SUCCESS &&
      message.port_name == right.get();
  right.GiveBack();
  return ok;
}

// A receive right for replies, destroyed with its holder.
ScopedMachReceiveRight NewReplyPort() {
  mach_port_t port = MACH_PORT_NULL;
  mach_port_allocate(mach_task_self(), MACH_PORT_RIGHT_RECEIVE, &port);
  return ScopedMachReceiveRight(port);
}

// The service's round trip of message 1 (this thread as the peer, the
// service's receive thread, the reply) against the bare mach_msg round trip
// of the same message: the counter "time_ratio" is the service's time over
// the bare one's, what the service itself costs (target: at most 1.1).
void BM_ServiceVsMachRoundTrip(benchmark::State& state) {
  const std::string service =
      "io-surface-service-benchmark." + std::to_string(getpid());
  create_io_surface_service(service.c_str());
  std::string error;
  std::unique_ptr<IoSurfacePeerClient> peer =
      IoSurfacePeerClient::Connect(service, &error);
  CarriedRight right;
  MachEchoThread echo;
  const ScopedMachReceiveRight reply_port = NewReplyPort();
  if (!peer || !right.ok() || !echo.ok() || !reply_port.is_valid()) {
    state.SkipWithError(("cannot set up: " + error).c_str());
    delete_io_surface_service(service.c_str());
    return;
  }

  bool failed = false;
  auto register_port = [&] {
    IoSurfacePortMessage reply;
    right.AddReference();
    failed |= peer->Register(right.get(), true, kNoTimeout, &reply) !=
                  MACH_MSG_SUCCESS ||
              reply.port_name != right.get();
    right.GiveBack();
  };
  auto bare = [&] { failed |= !MachRoundTrip(echo, reply_port.get(), right); };
  const PairedSeconds seconds = TimeAgainstBaseline(state, register_port, bare);
  if (failed) {
    state.SkipWithError("a round trip failed");
  }
  state.counters["time_ratio"] = seconds.measured / seconds.baseline;
  state.counters["mach_msg_us"] =
      seconds.baseline * 1e6 / static_cast<double>(state.iterations());
  peer.reset();
  delete_io_surface_service(service.c_str());
}

// The stand-in's mach_msg round trip of message 1 against the same exchange
// on bare SOCK_SEQPACKET sockets with the same two descriptors: the counter
// "time_ratio" is mach_msg's time over the sockets', what the stand-in's
// name table and message handling cost (target: at most 1.25).
void BM_MachVsSeqpacketRoundTrip(benchmark::State& state) {
  CarriedRight right;
  MachEchoThread echo;
  SeqpacketEchoThread sockets;
  const ScopedMachReceiveRight reply_port = NewReplyPort();
  const ScopedFd object(platform_mach_copy_send_right_descriptor(right.get()));
  if (!right.ok() || !echo.ok() || !sockets.ok() || !reply_port.is_valid() ||
      !object.is_valid()) {
    state.SkipWithError("cannot set up");
    return;
  }

  bool failed = false;
  auto mach = [&] { failed |= !MachRoundTrip(echo, reply_port.get(), right); };
  auto seqpacket = [&] {
    IoSurfacePortMessage message = {};
    failed |= !sockets.RoundTrip(&message, object.get());
  };
  const PairedSeconds seconds = TimeAgainstBaseline(state, mach, seqpacket);
  if (failed) {
    state.SkipWithError("a round trip failed");
  }
  state.counters["time_ratio"] = seconds.measured / seconds.baseline;
  state.counters["seqpacket_us"] =
      seconds.baseline * 1e6 / static_cast<double>(state.iterations());
}

// The two exchanges of BM_MachVsSeqpacketRoundTrip with the echo's step
// taken on this thread between the request and the reply, so that no thread
// waits for another: "time_ratio" is mach_msg's time over the sockets', and
// "extra_us" what the stand-in adds to each round trip, with far less noise
// than the two-thread run.
void BM_MachVsSeqpacketOneThread(benchmark::State& state) {
  CarriedRight right;
  EchoPort echo;
  SeqpacketEcho sockets;
  const ScopedMachReceiveRight reply_port = NewReplyPort();
  const ScopedFd object(platform_mach_copy_send_right_descriptor(right.get()));
  if (!right.ok() || !echo.ok() || !sockets.ok() || !reply_port.is_valid() ||
      !object.is_valid()) {
    state.SkipWithError("cannot set up");
    return;
  }

  bool failed = false;
  auto mach = [&] {
    MessageBuffer buffer;
    BuildMessage1(echo.port(), reply_port.get(), right, &buffer);
    IoSurfacePortMessage& message = buffer.message;
    right.AddReference();
    failed |= mach_msg(&message.header, MACH_SEND_MSG, sizeof(message), 0,
                       MACH_PORT_NULL, MACH_MSG_TIMEOUT_NONE,
                       MACH_PORT_NULL) != MACH_MSG_SUCCESS ||
              !MachEchoOnce(echo.port()) ||
              mach_msg(&message.header, MACH_RCV_MSG, 0, sizeof(buffer),
                       reply_port.get(), MACH_MSG_TIMEOUT_NONE,
                       MACH_PORT_NULL) != MACH_MSG_SUCCESS ||
              message.port_name != right.get();
    right.GiveBack();
  };
  auto seqpacket = [&] {
    IoSurfacePortMessage message = {};
    failed |= !sockets.Send(message, object.get()) || !sockets.EchoOnce() ||
              !sockets.ReceiveReply(&message);
  };
  const PairedSeconds seconds = TimeAgainstBaseline(state, mach, seqpacket);
  if (failed) {
    state.SkipWithError("a round trip failed");
  }
  state.counters["time_ratio"] = seconds.measured / seconds.baseline;
  state.counters["extra_us"] = (seconds.measured - seconds.baseline) * 1e6 /
                               static_cast<double>(state.iterations());
  state.counters["seqpacket_us"] =
      seconds.baseline * 1e6 / static_cast<double>(state.iterations());
}

BENCHMARK(BM_ServiceVsMachRoundTrip)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MachVsSeqpacketRoundTrip)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MachVsSeqpacketOneThread)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
