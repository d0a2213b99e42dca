// LayerHostHolder: shows a remote Core Animation context in a native view
// through a CALayerHost.

#ifndef NATIVE_VIEWS_LAYER_HOST_HOLDER_H_
#define NATIVE_VIEWS_LAYER_HOST_HOLDER_H_

#include <stdint.h>

#include "native/views/io_surface_ns_view.h"
#include "platform/foundation/scoped_typeref.h"
#include "platform/quartz_core/ca_layer_host.h"

// One per registered view, kept in g_layer_hosts. Main thread only. The
// holder has at most one host, a sublayer of the view's layer.
class LayerHostHolder {
 public:
  // Does not retain `view`: the holder is destroyed before the view is
  // released.
  explicit LayerHostHolder(IOSurfaceNSView* view);
  LayerHostHolder(const LayerHostHolder&) = delete;
  LayerHostHolder& operator=(const LayerHostHolder&) = delete;
  // Drops the holder's reference to its host but leaves the host in the
  // layer tree; call RemoveLayerHost() first to take it out.
  ~LayerHostHolder();

  // Shows the context `context_id`: replaces the host by a new one at the
  // view's top-left corner, in one transaction with actions disabled, and
  // applies the light-gray border rule. Nothing at all, not even the border,
  // when the current host already shows that context.
  void SetContextId(uint32_t context_id, bool show_border);
  // Takes the host out of the layer tree and releases it; nothing without a
  // host. Makes no transaction of its own.
  void RemoveLayerHost();
  // Moves the host to the view's top-left corner, (0, height of the view's
  // bounds), in a transaction with actions disabled, which is made also when
  // there is no host.
  void UpdatePosition();

  // The current host, nil when there is none.
  CALayerHost* layer_host() const { return layer_host_.get(); }

 private:
  // The y of the view's top-left corner in its layer.
  CGFloat TopLeftY() const;

  IOSurfaceNSView* const view_;
  ScopedTypeRef<CALayerHost*> layer_host_;
};

#endif  // NATIVE_VIEWS_LAYER_HOST_HOLDER_H_
