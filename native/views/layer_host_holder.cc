/*
 * Keeps at most one CALayerHost under the view's layer. SetContextId swaps in a fresh host, and
 * UpdatePosition moves it after a resize. Both take y from TopLeftY, which is 0 without a view.
 */
#include "native/views/layer_host_holder.h"

#include "native/views/frame_contents.h"
#include "native/views/scoped_disabled_actions_transaction.h"

LayerHostHolder::LayerHostHolder(IOSurfaceNSView* view) : view_(view) {}

LayerHostHolder::~LayerHostHolder() = default;

CGFloat LayerHostHolder::TopLeftY() const {
  return view_ ? view_->bounds().size.height : 0;
}

void LayerHostHolder::SetContextId(uint32_t context_id, bool show_border) {
  if (layer_host_ && layer_host_->contextId() == context_id) {
    return;
  }
  ScopedDisabledActionsTransaction transaction;
  // Inside the transaction, so the old host's removal and the new one's insertion are committed
  // together.
  RemoveLayerHost();
  layer_host_.reset(NSObject::alloc<CALayerHost>(), OwnershipPolicy::kAssume);
  layer_host_->setContextId(context_id);
  layer_host_->setPosition(CGPointMake(0, TopLeftY()));
  // The flexible margins keep x and y fixed on resize: when the height goes from 600 to 400, y
  // stays 600 until UpdatePosition runs.
  layer_host_->setAutoresizingMask(kCALayerMaxXMargin | kCALayerMaxYMargin);
  if (CALayer* layer = view_ ? view_->layer() : nullptr) {
    layer->addSublayer(layer_host_.get());
    ApplyLightGrayBorder(layer, show_border);
  }
}

void LayerHostHolder::RemoveLayerHost() {
  if (!layer_host_) {
    return;
  }
  layer_host_->removeFromSuperlayer();
  layer_host_.reset();
}

void LayerHostHolder::UpdatePosition() {
  ScopedDisabledActionsTransaction transaction;
  const CGFloat y = TopLeftY();
  if (layer_host_) {
    layer_host_->setPosition(CGPointMake(0, y));
  }
}
