#include "native/views/view_registry.h"

#include <stdlib.h>

#include <utility>

#include "platform/dispatch/dispatch.h"

namespace {

IOSurfaceNSView* FindLocked(int64_t id) REQUIRES(g_ns_views_lock->get()) {
  auto it = g_ns_views->find(id);
  return it == g_ns_views->end() ? nullptr : it->second.get();
}

}  // namespace

RetainedNsView::RetainedNsView(int64_t id, ScopedTypeRef<IOSurfaceNSView*> view)
    : id_(id), view_(std::move(view)) {}

RetainedNsView::~RetainedNsView() {
  if (!view_ || pthread_main_np() == 1) {
    return;
  }
  {
    RecursiveMutexLock lock(g_ns_views_lock->get());
    auto it = g_ns_views->find(id_);
    if (it != g_ns_views->end() && it->second.get() == view_.get()) {
      // Not the last reference: the map holds one, and delete_ns_view
      // cannot take it away while the lock is held.
      view_.reset();
      return;
    }
  }
  // Deleted: the main thread's clean-up may already have dropped the map's
  // reference, so this one may be the last.
  dispatch_async(dispatch_get_main_queue(),
                 [view = std::move(view_)]() mutable { view.reset(); });
}

RetainedNsView RetainNsView(int64_t id) {
  RecursiveMutexLock lock(g_ns_views_lock->get());
  return RetainedNsView(id, ScopedTypeRef<IOSurfaceNSView*>(
                                FindLocked(id), OwnershipPolicy::kRetain));
}

IOSurfaceNSView* FindNsViewOnMainThread(int64_t id) {
  // Elsewhere a concurrent delete_ns_view could free the unretained view
  // while the caller uses it.
  if (pthread_main_np() != 1) {
    abort();
  }
  RecursiveMutexLock lock(g_ns_views_lock->get());
  return FindLocked(id);
}

LayerHostHolder* FindLayerHostHolder(int64_t id) {
  auto it = g_layer_hosts->find(id);
  return it == g_layer_hosts->end() ? nullptr : it->second.get();
}
