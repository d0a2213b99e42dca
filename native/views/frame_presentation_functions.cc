// The exported frame functions of native/toolkit.h: a shared-memory frame or
// an IOSurface as the contents of a native view's layer.

#include <memory>
#include <utility>

#include "native/io_surface_service/reported_rights.h"
#include "native/shared_memory/mapping_read_guard.h"
#include "native/shared_memory/shared_memory_manager.h"
#include "native/toolkit.h"
#include "native/views/frame_contents.h"
#include "native/views/frame_image.h"
#include "native/views/scoped_disabled_actions_transaction.h"
#include "native/views/view_registry.h"
#include "platform/dispatch/dispatch.h"
#include "platform/foundation/scoped_typeref.h"
#include "platform/io_surface/io_surface.h"

void set_ns_view_surface(int64_t view_id,
                         int64_t mach_port,
                         bool show_border,
                         float scale) {
  // The task owns this reference until it has run, so a delete_ns_view on
  // another thread cannot free the view before; the task is destroyed, and
  // the reference dropped, on the main thread.
  RetainedNsView view = RetainNsView(view_id);
  if (!view) {
    return;
  }
  dispatch_async(dispatch_get_main_queue(), [view = std::move(view), mach_port,
                                             view_id, scale, show_border] {
    ScopedDisabledActionsTransaction transaction;
    // The low 32 bits are the port name.
    const mach_port_t port = static_cast<mach_port_t>(mach_port);
    ScopedTypeRef<IOSurfaceRef> surface(IOSurfaceLookupFromMachPort(port),
                                        OwnershipPolicy::kAssume);
    if (!surface) {
      // Not a surface: nothing changes and the right stays with its owner.
      return;
    }
    ShowFrameContents(view->layer(), surface.get(), scale, show_border);
    // The surface replaces a remote context that the view showed; the
    // holder stays for a later set_ns_view_layer.
    if (LayerHostHolder* holder = FindLayerHostHolder(view_id)) {
      holder->RemoveLayerHost();
    }
    // The layer holds the surface now; the right that named it is used up,
    // which the record of reported rights learns with the release.
    ReportedRights::Get()->Use(port);
  });
}

void update_surface(int64_t view_id,
                    int32_t width,
                    int32_t height,
                    int64_t memory_id,
                    bool show_border,
                    float scale) {
  // Held to the end, so that a close_memory on another thread cannot unmap
  // the pixels during the copy. Taken, and the manager's lock released,
  // before the view lock.
  std::shared_ptr<SharedMemorySegment> segment =
      SharedMemoryManager::Get()->GetMemory(memory_id);
  if (!segment) {
    return;
  }
  // A frame larger than the segment would make the image read past the
  // copy: refused like a memory id that is not open.
  if (!FrameFits(width, height, segment->GetSize())) {
    return;
  }
  // Dropped after the commit; when a delete_ns_view has run meanwhile, it
  // may be the view's last reference, which RetainedNsView hands to the main
  // thread.
  RetainedNsView view = RetainNsView(view_id);
  if (!view) {
    return;
  }
  ScopedDisabledActionsTransaction transaction;
  MappingReadGuard guard(*segment);
  ScopedTypeRef<NSImage*> image =
      CreateFrameImage(view->frame_buffers(), segment->GetData(),
                       segment->GetSize(), width, height);
  if (!image) {
    return;
  }
  // The layer releases the image it showed before, and with it that frame's
  // buffer, which goes back to the view's pool for the next frame. No layer
  // host is removed: a hosted remote context stays above the image.
  ShowFrameContents(view->layer(), image.get(), scale, show_border);
}
