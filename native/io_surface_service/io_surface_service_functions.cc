// The exported functions of the IOSurface port service.

#include <stdlib.h>

#include <memory>
#include <string>
#include <utility>

#include "native/io_surface_service/io_surface_service.h"
#include "native/toolkit.h"

namespace {

// Registered when the library is loaded: every service still registered is
// stopped, its thread joined, before the process ends.
[[maybe_unused]] const int g_stop_at_exit = atexit(&StopAllIoSurfaceServices);

}  // namespace

void create_io_surface_service(const char* name) {
  if (!name) {
    return;
  }
  // The check-in, the thread start and the insertion happen under the lock;
  // a service that loses to one registered first is destroyed under it too.
  RecursiveMutexLock lock(g_io_surface_services_lock->get());
  std::string key(name);
  auto service = std::make_unique<IoSurfaceService>(key);
  auto [entry, inserted] = g_io_surface_services->try_emplace(std::move(key));
  if (inserted) {
    entry->second = std::move(service);
  }
}

void delete_io_surface_service(const char* name) {
  if (!name) {
    return;
  }
  RecursiveMutexLock lock(g_io_surface_services_lock->get());
  auto entry = g_io_surface_services->find(name);
  if (entry == g_io_surface_services->end()) {
    return;
  }
  std::unique_ptr<IoSurfaceService> service = std::move(entry->second);
  g_io_surface_services->erase(entry);
  // Joins the receive thread, still under the lock.
  service.reset();
}
