// IOSurfaceNSView: the layer-backed native view that shows the engine's
// frames.

#ifndef NATIVE_VIEWS_IO_SURFACE_NS_VIEW_H_
#define NATIVE_VIEWS_IO_SURFACE_NS_VIEW_H_

#include <memory>

#include "native/views/frame_buffer_pool.h"
#include "platform/appkit/ns_view.h"

class IOSurfaceNSView : public NSView {
 public:
  // Called by AppKit on the main thread when the view is unhidden: posts to
  // the main queue a block that holds the view and clears the hidden flag of
  // its layer, which AppKit may leave set. The inherited implementation is
  // not called.
  void viewDidUnhide() override;

  // The buffers of the view's shared-memory frames; any thread. The view
  // holds the pool's only reference, so buffers that come back after the
  // view is gone are freed.
  FrameBufferPool& frame_buffers() const { return *frame_buffers_; }

 protected:
  ~IOSurfaceNSView() override;

 private:
  const std::shared_ptr<FrameBufferPool> frame_buffers_ =
      FrameBufferPool::Create();
};

#endif  // NATIVE_VIEWS_IO_SURFACE_NS_VIEW_H_
