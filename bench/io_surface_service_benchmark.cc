// The round trip of message 1 (this thread as the peer → the service's
// receive thread → the reply) against a round trip of the same 44 bytes over
// a pair of plain Unix-domain datagram sockets with an echo thread, timed
// alternately in one run (bench/paired_timing.h). The counter "time_ratio" is
// the message's time over the plain round trip's (lower is better; target: at
// most 1.5).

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
#include "platform/mach/mach_port.h"

namespace {

// As the engine's blocking receive of a reply.
constexpr int kNoTimeout = -1;

// Answers each datagram on one end of a socket pair with the same bytes,
// until the other end closes.
class EchoThread {
 public:
  EchoThread() {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, ends) == 0) {
      client_.reset(ends[0]);
      server_.reset(ends[1]);
      thread_ = std::thread([this] { Echo(); });
    }
  }
  ~EchoThread() {
    if (thread_.joinable()) {
      shutdown(server_.get(), SHUT_RDWR);
      thread_.join();
    }
  }

  bool ok() const { return client_.is_valid(); }

  // One round trip of `message`.
  bool RoundTrip(IoSurfacePortMessage* message) {
    return send(client_.get(), message, sizeof(*message), 0) ==
               sizeof(*message) &&
           recv(client_.get(), message, sizeof(*message), 0) ==
               sizeof(*message);
  }

 private:
  void Echo() {
    IoSurfacePortMessage message;
    for (;;) {
      ssize_t size = recv(server_.get(), &message, sizeof(message), 0);
      if (size <= 0 || send(server_.get(), &message, size, 0) != size) {
        return;
      }
    }
  }

  ScopedFd client_;
  ScopedFd server_;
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

void BM_RegisterRoundTripVsDatagramRoundTrip(benchmark::State& state) {
  const std::string service =
      "io-surface-service-benchmark." + std::to_string(getpid());
  create_io_surface_service(service.c_str());
  std::string error;
  std::unique_ptr<IoSurfacePeerClient> peer =
      IoSurfacePeerClient::Connect(service, &error);
  ScopedTypeRef<IOSurfaceRef> surface = NewSurface();
  EchoThread echo;
  if (!peer || !surface || !echo.ok()) {
    state.SkipWithError(("cannot set up: " + error).c_str());
    delete_io_surface_service(service.c_str());
    return;
  }
  // The peer's right. In this one process the service's copy joins the same
  // name, so each round trip leaves one more reference, which the service's
  // owner then gives back, as set_ns_view_surface would.
  const mach_port_t right = IOSurfaceCreateMachPort(surface.get());

  bool failed = false;
  auto register_port = [&] {
    IoSurfacePortMessage reply;
    mach_port_mod_refs(mach_task_self(), right, MACH_PORT_RIGHT_SEND, 1);
    failed |=
        peer->Register(right, true, kNoTimeout, &reply) != MACH_MSG_SUCCESS ||
        reply.port_name != right;
    mach_port_deallocate(mach_task_self(), right);
  };
  auto datagram = [&] {
    IoSurfacePortMessage message = {};
    failed |= !echo.RoundTrip(&message);
  };
  const PairedSeconds seconds =
      TimeAgainstBaseline(state, register_port, datagram);
  if (failed) {
    state.SkipWithError("a round trip failed");
  }
  state.counters["time_ratio"] = seconds.measured / seconds.baseline;
  state.counters["datagram_us"] =
      seconds.baseline * 1e6 / static_cast<double>(state.iterations());
  mach_port_deallocate(mach_task_self(), right);
  peer.reset();
  delete_io_surface_service(service.c_str());
}

BENCHMARK(BM_RegisterRoundTripVsDatagramRoundTrip)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
