// IOSurfaceNSView: the layer-backed native view that shows the engine's
// frames.

#ifndef NATIVE_VIEWS_IO_SURFACE_NS_VIEW_H_
#define NATIVE_VIEWS_IO_SURFACE_NS_VIEW_H_

#include "platform/appkit/ns_view.h"

class IOSurfaceNSView : public NSView {
 public:
  // Called by AppKit on the main thread when the view is unhidden: posts to
  // the main queue a block that holds the view and clears the hidden flag of
  // its layer, which AppKit may leave set. The inherited implementation is
  // not called.
  void viewDidUnhide() override;

 protected:
  ~IOSurfaceNSView() override;
};

#endif  // NATIVE_VIEWS_IO_SURFACE_NS_VIEW_H_
