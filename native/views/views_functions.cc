// The exported view functions of native/toolkit.h. The caller's thread only
// registers and forgets views; everything else is posted to the main queue
// and never waited for.

#include <memory>
#include <utility>

#include "native/toolkit.h"
#include "native/views/io_surface_ns_view.h"
#include "native/views/layer_host_holder.h"
#include "native/views/view_registry.h"
#include "platform/dispatch/dispatch.h"
#include "platform/foundation/ns_geometry.h"
#include "platform/foundation/scoped_typeref.h"

namespace {

NSRect RectOf(int32_t x, int32_t y, int32_t width, int32_t height) {
  return NSMakeRect(x, y, width, height);
}

void UpdateLayerHostPosition(int64_t view_id) {
  if (LayerHostHolder* holder = FindLayerHostHolder(view_id)) {
    holder->UpdatePosition();
  }
}

}  // namespace

int64_t create_ns_view(int32_t x, int32_t y, int32_t width, int32_t height) {
  ScopedTypeRef<IOSurfaceNSView*> view(NSObject::alloc<IOSurfaceNSView>(),
                                       OwnershipPolicy::kAssume);
  view->initWithFrame(RectOf(x, y, width, height));
  view->setWantsLayer(true);
  view->setLayerContentsRedrawPolicy(
      NSViewLayerContentsRedrawOnSetNeedsDisplay);
  view->setLayerContentsPlacement(NSViewLayerContentsPlacementTopLeft);

  IOSurfaceNSView* const unretained_view = view.get();
  RecursiveMutexLock lock(g_ns_views_lock->get());
  const int64_t view_id = ++g_last_ns_view_id;
  g_ns_views->emplace(view_id, std::move(view));
  // Posted before the id can be found by anyone, so that the holder exists
  // before any block that a later call for the id posts, delete_ns_view's
  // clean-up included: the holder never outlives its view.
  dispatch_async(dispatch_get_main_queue(), [view_id, unretained_view] {
    g_layer_hosts->emplace(view_id,
                           std::make_unique<LayerHostHolder>(unretained_view));
  });
  return view_id;
}

void delete_ns_view(int64_t view_id) {
  ScopedTypeRef<IOSurfaceNSView*> view;
  {
    RecursiveMutexLock lock(g_ns_views_lock->get());
    auto it = g_ns_views->find(view_id);
    if (it == g_ns_views->end()) {
      return;
    }
    view = std::move(it->second);
    g_ns_views->erase(it);
  }
  // The block takes over the map's reference and releases it on the main
  // thread, after the holder is gone.
  dispatch_async(dispatch_get_main_queue(),
                 [view_id, view = std::move(view)]() mutable {
                   auto it = g_layer_hosts->find(view_id);
                   if (it != g_layer_hosts->end()) {
                     it->second->RemoveLayerHost();
                     g_layer_hosts->erase(it);
                   }
                   view->removeFromSuperview();
                   view.reset();
                 });
}

void show_ns_view(int64_t parent, int64_t view_id) {
  // The caller keeps the parent alive until the block has run.
  dispatch_async(dispatch_get_main_queue(), [parent, view_id] {
    if (parent == 0) {
      return;
    }
    if (IOSurfaceNSView* view = FindNsViewOnMainThread(view_id)) {
      reinterpret_cast<NSView*>(parent)->addSubview(view);
    }
    UpdateLayerHostPosition(view_id);
  });
}

void hide_ns_view(int64_t view_id) {
  dispatch_async(dispatch_get_main_queue(), [view_id] {
    if (IOSurfaceNSView* view = FindNsViewOnMainThread(view_id)) {
      view->removeFromSuperview();
    }
  });
}

void set_ns_view_bounds(int64_t view_id,
                        int32_t x,
                        int32_t y,
                        int32_t width,
                        int32_t height) {
  dispatch_async(dispatch_get_main_queue(), [=] {
    IOSurfaceNSView* view = FindNsViewOnMainThread(view_id);
    if (!view) {
      return;
    }
    view->setFrame(RectOf(x, y, width, height));
    view->setNeedsDisplay(true);
    UpdateLayerHostPosition(view_id);
  });
}

void set_ns_view_layer(int64_t view_id,
                       uint32_t context_id,
                       bool show_border,
                       float scale) {
  // The scale is not used: the remote context brings its own.
  dispatch_async(dispatch_get_main_queue(), [view_id, context_id, show_border] {
    if (LayerHostHolder* holder = FindLayerHostHolder(view_id)) {
      holder->SetContextId(context_id, show_border);
    }
  });
}
