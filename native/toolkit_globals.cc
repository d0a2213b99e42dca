// The toolkit's process-wide maps, built when the library is loaded, before
// any call, in the order of their definitions here; none is ever destroyed,
// so nothing races with threads that still use them at exit.

#include "base/no_destructor.h"
#include "native/io_surface_service/io_surface_service.h"
#include "native/shared_memory/recursive_mutex.h"
#include "native/views/view_registry.h"

// 1.
NoDestructor<IoSurfaceServiceMap> g_io_surface_services;
// 2.
NoDestructor<std::unique_ptr<RecursiveMutex>> g_io_surface_services_lock(
    CreateRecursiveMutex());
// 3.
NoDestructor<LayerHostMap> g_layer_hosts;
// 4.
NoDestructor<NsViewMap> g_ns_views;
// 5.
NoDestructor<std::unique_ptr<RecursiveMutex>> g_ns_views_lock(
    CreateRecursiveMutex());

// Constant-initialised: it needs no construction.
int64_t g_last_ns_view_id = 0;
