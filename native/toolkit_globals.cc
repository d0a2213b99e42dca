// The toolkit's process-wide maps, built when the library is loaded, before
// any call, in the order of their definitions here (each map before the lock
// that guards it); none is ever destroyed, so nothing races with threads that
// still use them at exit.

#include "base/no_destructor.h"
#include "native/io_surface_service/io_surface_service.h"
#include "native/shared_memory/recursive_mutex.h"
#include "native/views/view_registry.h"

// The IOSurface services by name, and their lock.
NoDestructor<IoSurfaceServiceMap> g_io_surface_services;
NoDestructor<std::unique_ptr<RecursiveMutex>> g_io_surface_services_lock(
    CreateRecursiveMutex());
// The layer hosts of views, by view id.
NoDestructor<LayerHostMap> g_layer_hosts;
// The native views by id, and their lock.
NoDestructor<NsViewMap> g_ns_views;
NoDestructor<std::unique_ptr<RecursiveMutex>> g_ns_views_lock(
    CreateRecursiveMutex());

// Constant-initialised: it needs no construction.
int64_t g_last_ns_view_id = 0;
