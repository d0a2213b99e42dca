// The IOSurface port service: named Mach bootstrap services that receive
// IOSurface port rights from peer processes.

#ifndef NATIVE_IO_SURFACE_SERVICE_IO_SURFACE_SERVICE_H_
#define NATIVE_IO_SURFACE_SERVICE_IO_SURFACE_SERVICE_H_

#include <memory>
#include <string>
#include <unordered_map>

#include "native/base/no_destructor.h"
#include "native/base/thread_annotations.h"
#include "native/shared_memory/recursive_mutex.h"

// One bootstrap service with its receive thread. Declared here so that the
// toolkit's load-time globals can name it; the port service defines it.
class IoSurfaceService;

// Service name -> the service, its single owner.
using IoSurfaceServiceMap =
    std::unordered_map<std::string, std::unique_ptr<IoSurfaceService>>;

// Built when the library is loaded, first of the toolkit's globals
// (native/views/toolkit_globals.cc, where the map's definition joins the
// lock's once IoSurfaceService is complete), and never destroyed.
extern NoDestructor<std::unique_ptr<RecursiveMutex>> g_io_surface_services_lock;
extern NoDestructor<IoSurfaceServiceMap> g_io_surface_services
    GUARDED_BY(g_io_surface_services_lock->get());

#endif  // NATIVE_IO_SURFACE_SERVICE_IO_SURFACE_SERVICE_H_
