/*
 * Implements the view tree with its geometry, backing layers and hidden state. The state of all
 * views sits under the static mutex_; methods collect under it what has to be released, updated or
 * notified, and do that after unlocking. Where a frame and its layer must agree, the view's
 * geometry_mutex_ is taken first and held across both steps.
 */
#include "platform/appkit/ns_view.h"

#include <stdio.h>
#include <stdlib.h>

#include <utility>

#include "platform/appkit/appkit_checks.h"
#include "platform/foundation/tree_children.h"

Mutex NSView::mutex_;

NSView::NSView() = default;

NSView::~NSView() {
  CheckViewDeallocationThread();
  // A view in a superview is retained by it, so only the subviews can still
  // point here.
  std::vector<ScopedTypeRef<NSView*>> subviews;
  // Released after the unlock, like the subviews: the last release of a subview runs this
  // destructor for it, which takes mutex_ itself.
  ScopedTypeRef<CALayer*> layer;
  {
    MutexLock lock(&mutex_);
    for (ScopedTypeRef<NSView*>& subview : subviews_) {
      // A subview that is retained elsewhere outlives this view and would keep a dangling
      // superview.
      subview->superview_ = nullptr;
    }
    subviews.swap(subviews_);
    std::swap(layer, layer_);
  }
}

NSView* NSView::initWithFrame(NSRect frame) {
  MutexLock lock(&mutex_);
  frame_ = frame;
  bounds_ = NSMakeRect(0, 0, frame.size.width, frame.size.height);
  return this;
}

NSRect NSView::frame() const {
  MutexLock lock(&mutex_);
  return frame_;
}

void NSView::setFrame(NSRect frame) {
  CheckViewChangeThread();
  // Released after the geometry lock.
  ScopedTypeRef<CALayer*> layer;
  MutexLock geometry_lock(&geometry_mutex_);
  NSRect bounds;
  {
    MutexLock lock(&mutex_);
    frame_ = frame;
    bounds_.size = frame.size;
    bounds = bounds_;
    // The extra reference keeps the layer alive if setWantsLayer(false), which does not take the
    // geometry lock, drops it meanwhile.
    layer = layer_;
  }
  if (layer) {
    layer->setBounds(bounds);
    layer->setPosition(frame.origin);
  }
}

NSRect NSView::bounds() const {
  MutexLock lock(&mutex_);
  return bounds_;
}

NSView* NSView::superview() const {
  MutexLock lock(&mutex_);
  return superview_;
}

NSArray* NSView::subviews() const {
  MutexLock lock(&mutex_);
  return ArrayOfChildren(subviews_);
}

ScopedTypeRef<NSView*> NSView::DetachLocked() {
  if (!superview_) {
    return {};
  }
  // The superview's list is reached through superview_, so the view leaves the list before the
  // pointer is cleared.
  ScopedTypeRef<NSView*> reference = TakeChild(&superview_->subviews_, this);
  superview_ = nullptr;
  return reference;
}

void NSView::addSubview(NSView* view) {
  CheckViewChangeThread();
  // This becomes the new superview's reference. The old superview's is dropped at the end of the
  // method, after the unlock, so the view stays retained throughout the move.
  ScopedTypeRef<NSView*> added(view, OwnershipPolicy::kRetain);
  ScopedTypeRef<NSView*> previous_superview_reference;
  {
    MutexLock lock(&mutex_);
    // Starting at this view also catches adding a view to itself. A cycle would make the walks to
    // the root in window() and OriginInWindowLocked() endless.
    for (const NSView* ancestor = this; ancestor;
         ancestor = ancestor->superview_) {
      if (ancestor == view) {
        fprintf(stderr, "platform: addSubview would make a cycle\n");
        abort();
      }
    }
    // This also handles a view that is already a subview here: it leaves its place and is
    // appended, so it moves to the front instead of being listed twice.
    previous_superview_reference = view->DetachLocked();
    view->superview_ = this;
    subviews_.push_back(std::move(added));
  }
}

void NSView::removeFromSuperview() {
  CheckViewChangeThread();
  // May be the last reference, in which case the view is deallocated as this method returns, with
  // mutex_ free.
  ScopedTypeRef<NSView*> superview_reference;
  {
    MutexLock lock(&mutex_);
    superview_reference = DetachLocked();
  }
}

NSWindow* NSView::window() const {
  MutexLock lock(&mutex_);
  // Only a content view has window_ set, and it is the root of its tree.
  const NSView* root = this;
  while (root->superview_) {
    root = root->superview_;
  }
  return root->window_;
}

NSPoint NSView::OriginInWindowLocked() const {
  NSPoint origin = NSMakePoint(0, 0);
  for (const NSView* view = this; view; view = view->superview_) {
    // With bounds at (0, 0), a view at (10, 20) in a root at (5, 5) gives (15, 25); the root's own
    // frame origin counts too.
    origin.x += view->frame_.origin.x - view->bounds_.origin.x;
    origin.y += view->frame_.origin.y - view->bounds_.origin.y;
  }
  return origin;
}

NSRect NSView::convertRect(NSRect rect, const NSView* view) const {
  MutexLock lock(&mutex_);
  NSPoint from = view ? view->OriginInWindowLocked() : NSMakePoint(0, 0);
  NSPoint to = OriginInWindowLocked();
  // A rect at (1, 1) in a view whose origin is (15, 25) lands at (11, 21) in one whose origin is
  // (5, 5). The size is unchanged.
  rect.origin.x += from.x - to.x;
  rect.origin.y += from.y - to.y;
  return rect;
}

NSTextInputContext* NSView::inputContext() const {
  return nullptr;
}

bool NSView::wantsLayer() const {
  MutexLock lock(&mutex_);
  return static_cast<bool>(layer_);
}

void NSView::setWantsLayer(bool wants_layer) {
  // A layer that leaves the view is released after the unlock, with `layer`.
  ScopedTypeRef<CALayer*> layer;
  if (!wants_layer) {
    MutexLock lock(&mutex_);
    std::swap(layer_, layer);
    return;
  }
  // A frame set meanwhile would not reach the new layer.
  MutexLock geometry_lock(&geometry_mutex_);
  NSRect frame;
  NSRect bounds;
  {
    MutexLock lock(&mutex_);
    if (layer_) {
      return;
    }
    frame = frame_;
    bounds = bounds_;
  }
  // Made and set up without mutex_, which is not held during calls into a layer. The geometry lock
  // keeps setFrame from changing the frame read above.
  layer.reset(alloc<CALayer>(), OwnershipPolicy::kAssume);
  layer->setBounds(bounds);
  layer->setPosition(frame.origin);
  MutexLock lock(&mutex_);
  // Checked again because mutex_ was free in between; if a layer is there by now, it stays and the
  // new one is released.
  if (!layer_) {
    std::swap(layer_, layer);
  }
}

CALayer* NSView::layer() const {
  MutexLock lock(&mutex_);
  return layer_.get();
}

NSViewLayerContentsRedrawPolicy NSView::layerContentsRedrawPolicy() const {
  MutexLock lock(&mutex_);
  return redraw_policy_;
}

void NSView::setLayerContentsRedrawPolicy(
    NSViewLayerContentsRedrawPolicy policy) {
  MutexLock lock(&mutex_);
  redraw_policy_ = policy;
}

NSViewLayerContentsPlacement NSView::layerContentsPlacement() const {
  MutexLock lock(&mutex_);
  return placement_;
}

void NSView::setLayerContentsPlacement(NSViewLayerContentsPlacement placement) {
  MutexLock lock(&mutex_);
  placement_ = placement;
}

bool NSView::isHidden() const {
  MutexLock lock(&mutex_);
  return hidden_;
}

void NSView::CollectVisibleDescendantsLocked(
    std::vector<ScopedTypeRef<NSView*>>* views) const {
  // A hidden subview cuts off everything below it, even views not hidden themselves. Each view
  // comes before its own subviews.
  for (const ScopedTypeRef<NSView*>& subview : subviews_) {
    if (!subview->hidden_) {
      views->push_back(subview);
      subview->CollectVisibleDescendantsLocked(views);
    }
  }
}

void NSView::setHidden(bool hidden) {
  CheckViewChangeThread();
  bool was_hidden;
  std::vector<ScopedTypeRef<NSView*>> unhidden_descendants;
  {
    MutexLock lock(&mutex_);
    was_hidden = hidden_;
    hidden_ = hidden;
    // Collected in the same locked step as the change, so the list fits the tree at that moment.
    // The references keep the views alive should a notification remove one of them.
    if (was_hidden && !hidden) {
      CollectVisibleDescendantsLocked(&unhidden_descendants);
    }
  }
  // Comparing with the old state makes a repeated call silent. Hiding notifies this view alone,
  // without its descendants.
  if (!was_hidden && hidden) {
    viewDidHide();
  } else if (was_hidden && !hidden) {
    viewDidUnhide();
    for (const ScopedTypeRef<NSView*>& view : unhidden_descendants) {
      view->viewDidUnhide();
    }
  }
}

bool NSView::needsDisplay() const {
  MutexLock lock(&mutex_);
  return needs_display_;
}

void NSView::setNeedsDisplay(bool needs_display) {
  CheckViewChangeThread();
  MutexLock lock(&mutex_);
  needs_display_ = needs_display;
}

void NSView::viewDidHide() {}

void NSView::viewDidUnhide() {}
