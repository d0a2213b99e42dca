// The registry of native views: each IOSurfaceNSView under its view id, and
// the LayerHostHolder of each.

#ifndef NATIVE_VIEWS_VIEW_REGISTRY_H_
#define NATIVE_VIEWS_VIEW_REGISTRY_H_

#include <stdint.h>

#include <memory>
#include <unordered_map>

#include "base/no_destructor.h"
#include "base/thread_annotations.h"
#include "native/shared_memory/recursive_mutex.h"
#include "native/views/io_surface_ns_view.h"
#include "native/views/layer_host_holder.h"
#include "platform/foundation/scoped_typeref.h"

// View id -> view. The map holds the reference that the view's creation
// returned; it is handed to the main thread, which releases it, when the id
// is deleted.
using NsViewMap = std::unordered_map<int64_t, ScopedTypeRef<IOSurfaceNSView*>>;
// View id -> the view's holder, its single owner.
using LayerHostMap =
    std::unordered_map<int64_t, std::unique_ptr<LayerHostHolder>>;

// Built when the library is loaded (native/toolkit_globals.cc) and never
// destroyed.
//
// g_ns_views_lock guards g_ns_views and g_last_ns_view_id. It is held to look
// up, insert or erase an entry, to take or drop a reference to a registered
// view (never its last), and by create_ns_view to post the new view's holder
// block, so that the block is queued before any block that can find the id.
// It is never held while AppKit or Core Animation is called, and never
// together with another of the toolkit's locks.
extern NoDestructor<std::unique_ptr<RecursiveMutex>> g_ns_views_lock;
extern NoDestructor<NsViewMap> g_ns_views GUARDED_BY(g_ns_views_lock->get());
// The last view id handed out; ids start at 1 and are never reused.
extern int64_t g_last_ns_view_id GUARDED_BY(g_ns_views_lock->get());
// Used only on the main thread, so it takes no lock. A look-up never
// inserts: an id without a holder means there is nothing to do.
extern NoDestructor<LayerHostMap> g_layer_hosts;

// A reference to a registered view that a finder off the main thread holds
// while it uses the view (or hands it to a main-queue block). Views are
// released only on the main thread, and dropping this reference keeps to
// that on any thread: on the main thread it releases at once; elsewhere it
// releases under g_ns_views_lock while g_ns_views still maps the id to the
// view (the map's reference remains, so this one is not the last), and once
// the id is deleted it posts the release to the main queue. Copying takes
// another reference (blocks are copyable); it is not assignable.
class RetainedNsView {
 public:
  RetainedNsView() = default;
  RetainedNsView(int64_t id, ScopedTypeRef<IOSurfaceNSView*> view);
  RetainedNsView(const RetainedNsView&) = default;
  RetainedNsView(RetainedNsView&&) = default;
  RetainedNsView& operator=(const RetainedNsView&) = delete;
  ~RetainedNsView();

  IOSurfaceNSView* get() const { return view_.get(); }
  IOSurfaceNSView* operator->() const { return view_.get(); }
  explicit operator bool() const { return static_cast<bool>(view_); }

 private:
  int64_t id_ = 0;
  ScopedTypeRef<IOSurfaceNSView*> view_;
};

// Any thread: the view of `id`, retained under the lock so that a concurrent
// delete_ns_view cannot free it while the caller uses it; empty when `id` is
// not registered.
RetainedNsView RetainNsView(int64_t id);

// Main thread only (anywhere else it aborts the process): the view of `id`,
// not retained, or null. Views are released only on the main thread, so it
// stays valid until the current main-queue block ends.
IOSurfaceNSView* FindNsViewOnMainThread(int64_t id);

// Main thread only: the holder of `id`, or null; never inserts.
LayerHostHolder* FindLayerHostHolder(int64_t id);

#endif  // NATIVE_VIEWS_VIEW_REGISTRY_H_
