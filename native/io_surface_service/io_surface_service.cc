#include "native/io_surface_service/io_surface_service.h"

#include <stdio.h>

#include <system_error>

#include "native/io_surface_service/io_surface_port_message.h"
#include "native/io_surface_service/io_surface_service_testing.h"
#include "native/io_surface_service/reported_rights.h"
#include "platform/mach/bootstrap.h"
#include "platform/mach/mach_error.h"
#include "platform/mach/mach_port.h"

namespace {

// The message and the trailer that a receive appends: a longer message does
// not fit.
struct ReceiveBuffer {
  IoSurfacePortMessage message;
  mach_msg_trailer_t trailer;
};
static_assert(sizeof(ReceiveBuffer) == 52);

std::atomic<bool> g_fail_thread_starts{false};

void WriteFailure(const char* what, const char* text) {
  fprintf(stderr, "%s%s\n", what, text);
  fflush(stderr);
}

// The right that message 1 registers: the port descriptor's, when the
// message carries one.
mach_port_name_t CarriedRight(const IoSurfacePortMessage& message) {
  if (!(message.header.msgh_bits & MACH_MSGH_BITS_COMPLEX) ||
      message.body.msgh_descriptor_count == 0 ||
      message.descriptor.type != MACH_MSG_PORT_DESCRIPTOR ||
      !MACH_PORT_VALID(message.descriptor.name)) {
    return MACH_PORT_NULL;
  }
  return message.descriptor.name;
}

// Releases a right that arrived with a message and that nothing will own:
// nobody here would ever release it otherwise.
void ReleaseArrivedRight(mach_port_name_t name) {
  if (MACH_PORT_VALID(name)) {
    mach_port_deallocate(mach_task_self_, name);
  }
}

}  // namespace

void FailIoSurfaceServiceThreadStartsForTesting(bool fail) {
  g_fail_thread_starts = fail;
}

IoSurfaceService::IoSurfaceService(const std::string& name) : name(name) {
  mach_port_t receive_right = MACH_PORT_NULL;
  kern_return_t result =
      bootstrap_check_in(bootstrap_port, this->name.c_str(), &receive_right);
  if (result != KERN_SUCCESS) {
    WriteFailure("Failed to start IoSurfaceService: ",
                 bootstrap_strerror(result));
    return;
  }
  port.reset(receive_right);
  try {
    if (g_fail_thread_starts) {
      throw std::system_error(
          std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    thread = std::thread(&IoSurfaceService::Run, this, port.get());
  } catch (const std::system_error&) {
    // No thread would ever serve the right: give it up, stay inert.
    port.reset();
  }
}

IoSurfaceService::~IoSurfaceService() {
  stop.exchange(true);
  // Ends a receive that waits.
  port.reset();
  if (thread.joinable()) {
    thread.join();
  }
}

void IoSurfaceService::Run(mach_port_t receive_right) {
  ReceiveBuffer buffer;
  IoSurfacePortMessage& message = buffer.message;
  while (!stop.load()) {
    buffer = {};
    kern_return_t result =
        mach_msg(&message.header, MACH_RCV_MSG, 0, sizeof(buffer),
                 receive_right, MACH_MSG_TIMEOUT_NONE, MACH_PORT_NULL);
    if (result != KERN_SUCCESS) {
      if (stop.load()) {
        return;
      }
      WriteFailure("Failed to receive a message: ", mach_error_string(result));
      continue;
    }
    // Set by the platform on receipt: a reply right when the bits name one.
    const mach_port_name_t reply_right =
        MACH_MSGH_BITS_REMOTE(message.header.msgh_bits)
            ? message.header.msgh_remote_port
            : MACH_PORT_NULL;
    const mach_port_name_t carried = CarriedRight(message);
    if (message.header.msgh_id == kIoSurfaceRegisterPortId) {
      // A reply shorter than the message cannot carry the name; then the
      // right is released, since nobody could ever name it.
      const bool reports = carried != MACH_PORT_NULL &&
                           message.header.msgh_size >= sizeof(message);
      if (reports) {
        ReportedRights::Get()->Add(carried);
      } else {
        ReleaseArrivedRight(carried);
      }
      message.port_name = message.descriptor.name;
      message.header.msgh_local_port = MACH_PORT_NULL;
      message.body.msgh_descriptor_count = 0;
      message.descriptor.name = MACH_PORT_NULL;
      // Never waits: a peer that reads no replies must not hold this thread
      // in a send that the receive right's destruction would not end, with
      // the services' lock held by the destroying thread. A reply port whose
      // queue is full gives MACH_SEND_TIMED_OUT, a reply failure like any.
      result = mach_msg(&message.header, MACH_SEND_MSG | MACH_SEND_TIMEOUT,
                        message.header.msgh_size, 0, MACH_PORT_NULL,
                        /*timeout=*/0, MACH_PORT_NULL);
      if (result != KERN_SUCCESS) {
        WriteFailure("Failed to send a reply: ", mach_error_string(result));
        // A reply right that cannot take the reply (its port is dead, or it
        // names no port) went with the failed send; any other failure left
        // it here.
        if (result != MACH_SEND_INVALID_DEST) {
          ReleaseArrivedRight(reply_right);
        }
        // Nobody learnt the name, so nobody could ever release the right:
        // it goes now, unless a message 2 that guessed the name took it.
        if (reports) {
          ReportedRights::Get()->Release(carried);
        }
      }
      continue;
    }
    if (message.header.msgh_id == kIoSurfaceReleaseNameId) {
      ReportedRights::Get()->Release(message.port_name);
    }
    // Nothing answers or keeps what this message brought.
    ReleaseArrivedRight(reply_right);
    ReleaseArrivedRight(carried);
  }
}

void StopAllIoSurfaceServices() {
  RecursiveMutexLock lock(g_io_surface_services_lock->get());
  while (!g_io_surface_services->empty()) {
    auto node = g_io_surface_services->extract(g_io_surface_services->begin());
    node.mapped().reset();
  }
}
