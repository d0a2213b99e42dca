// The IOSurface port service: named Mach bootstrap services that receive
// IOSurface port rights from peer processes and answer with the names that
// the rights have in this process.

#ifndef NATIVE_IO_SURFACE_SERVICE_IO_SURFACE_SERVICE_H_
#define NATIVE_IO_SURFACE_SERVICE_IO_SURFACE_SERVICE_H_

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>

#include "base/no_destructor.h"
#include "base/thread_annotations.h"
#include "native/shared_memory/recursive_mutex.h"
#include "platform/mach/port.h"
#include "platform/mach/scoped_mach_port.h"

// One bootstrap service of this process with its receive thread. Neither
// copied nor moved. Made and destroyed with g_io_surface_services_lock held
// (see create_io_surface_service); its receive thread touches nothing but
// the service's port and stop flag.
class IoSurfaceService {
 public:
  // Checks `name` in with the bootstrap server and, when that succeeds,
  // starts the receive thread. A refused check-in writes "Failed to start
  // IoSurfaceService: " and the platform's text to standard error and leaves
  // the service inert (no receive right, no thread); so does a thread that
  // cannot be started, after destroying the receive right at once.
  explicit IoSurfaceService(const std::string& name);
  IoSurfaceService(const IoSurfaceService&) = delete;
  IoSurfaceService& operator=(const IoSurfaceService&) = delete;
  // Sets the stop flag, destroys the receive right, which ends a receive
  // that waits, and returns when the receive thread has ended.
  ~IoSurfaceService();

  // Whether the receive thread runs (the check-in succeeded).
  bool running() const { return thread.joinable(); }

 private:
  // The receive thread's body, until `stop` is set: answers message 1 with
  // the carried right's name, counted in ReportedRights (a reply that its
  // port cannot queue at once fails instead of waiting, and then the right
  // is released: nobody learnt its name); releases a counted reference for
  // message 2; releases what any other message, or a message 1 too short to
  // report the name, brought. Takes the receive right's name as it was when
  // the thread started, since the destructor empties `port` while the
  // thread still runs.
  void Run(mach_port_t receive_right);

  const std::string name;
  // The receive right; empty when the service is inert.
  ScopedMachReceiveRight port;
  std::thread thread;
  std::atomic<bool> stop{false};
};

// Service name -> the service, its single owner.
using IoSurfaceServiceMap =
    std::unordered_map<std::string, std::unique_ptr<IoSurfaceService>>;

// Built when the library is loaded, the map first of the toolkit's globals
// and then its lock (native/toolkit_globals.cc), and never destroyed. A
// name maps to at most one service, inert or running, from
// create_io_surface_service until delete_io_surface_service.
extern NoDestructor<std::unique_ptr<RecursiveMutex>> g_io_surface_services_lock;
extern NoDestructor<IoSurfaceServiceMap> g_io_surface_services
    GUARDED_BY(g_io_surface_services_lock->get());

// Stops every service still registered, as delete_io_surface_service does,
// with g_io_surface_services_lock held. Registered at load to run at process
// exit.
void StopAllIoSurfaceServices();

#endif  // NATIVE_IO_SURFACE_SERVICE_IO_SURFACE_SERVICE_H_
