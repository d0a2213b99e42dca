#include "native/views/view_registry.h"

namespace {

IOSurfaceNSView* FindLocked(int64_t id) REQUIRES(g_ns_views_lock->get()) {
  auto it = g_ns_views->find(id);
  return it == g_ns_views->end() ? nullptr : it->second.get();
}

}  // namespace

ScopedTypeRef<IOSurfaceNSView*> RetainNsView(int64_t id) {
  RecursiveMutexLock lock(g_ns_views_lock->get());
  return ScopedTypeRef<IOSurfaceNSView*>(FindLocked(id),
                                         OwnershipPolicy::kRetain);
}

IOSurfaceNSView* FindNsViewOnMainThread(int64_t id) {
  RecursiveMutexLock lock(g_ns_views_lock->get());
  return FindLocked(id);
}

LayerHostHolder* FindLayerHostHolder(int64_t id) {
  auto it = g_layer_hosts->find(id);
  return it == g_layer_hosts->end() ? nullptr : it->second.get();
}
