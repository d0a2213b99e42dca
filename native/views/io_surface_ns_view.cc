#include "native/views/io_surface_ns_view.h"

#include <utility>

#include "platform/dispatch/dispatch.h"
#include "platform/foundation/scoped_typeref.h"

IOSurfaceNSView::~IOSurfaceNSView() = default;

void IOSurfaceNSView::viewDidUnhide() {
  // The block keeps the view alive until it has run.
  ScopedTypeRef<IOSurfaceNSView*> view(this, OwnershipPolicy::kRetain);
  dispatch_async(dispatch_get_main_queue(), [view = std::move(view)] {
    if (CALayer* layer = view->layer()) {
      layer->setHidden(false);
    }
  });
}
