/*
 * Keeps a tree of layers and their display properties behind two kinds of lock: one static mutex
 * for all parent and child links, and one mutex in each layer for its property values. A property
 * setter stores under the layer's lock, unlocks, and then calls NoteLayerChange, which counts the
 * change for the calling thread. References that are replaced or detached are moved to locals that
 * outlive the lock, so a release that destroys a layer, whose destructor takes the tree lock, does
 * not run under it.
 */
#include "platform/quartz_core/ca_layer.h"

#include <stdio.h>
#include <stdlib.h>

#include <utility>

#include "platform/foundation/tree_children.h"
#include "platform/quartz_core/transaction_log.h"

namespace {

// The getters' contract: the object outlives the current pool even if
// another thread replaces it.
template <typename T>
T RetainAutoreleased(const ScopedTypeRef<T>& object) {
  if (object) {
    // Runs while the caller still holds its lock, so the retain happens before a setter on another
    // thread can swap the object out and release it. The pool undoes this retain later.
    object->retain();
    object->autorelease();
  }
  return object.get();
}

}  // namespace

Mutex CALayer::tree_mutex_;

CALayer::CALayer() = default;

CALayer::~CALayer() {
  // A layer in a tree is retained by its superlayer, so only the sublayers
  // can still point here.
  std::vector<ScopedTypeRef<CALayer*>> sublayers;
  {
    MutexLock lock(&tree_mutex_);
    for (ScopedTypeRef<CALayer*>& sublayer : sublayers_) {
      sublayer->superlayer_ = nullptr;
    }
    // Moves the references into the local vector, so they are released after the unlock. Releasing
    // the last reference to a sublayer runs its destructor, which takes tree_mutex_ itself.
    sublayers.swap(sublayers_);
  }
}

CALayer* CALayer::superlayer() const {
  MutexLock lock(&tree_mutex_);
  return superlayer_;
}

NSArray* CALayer::sublayers() const {
  MutexLock lock(&tree_mutex_);
  return sublayers_.empty() ? nullptr : ArrayOfChildren(sublayers_);
}

// Hands the parent's reference to the caller instead of dropping it here, where the lock is held.
// An empty result means that there was no superlayer.
ScopedTypeRef<CALayer*> CALayer::DetachLocked() {
  if (!superlayer_) {
    return {};
  }
  ScopedTypeRef<CALayer*> reference = TakeChild(&superlayer_->sublayers_, this);
  superlayer_ = nullptr;
  return reference;
}

void CALayer::addSublayer(CALayer* layer) {
  ScopedTypeRef<CALayer*> added(layer, OwnershipPolicy::kRetain);
  // Declared outside the locked block so that the old parent's reference goes after the unlock. In
  // a move, a child with one outside owner has a count of 2, then 3 with `added`, and is back at 2
  // when this is released.
  ScopedTypeRef<CALayer*> previous_parent_reference;
  {
    MutexLock lock(&tree_mutex_);
    // The walk starts at this layer itself, so adding a layer to itself is caught too. The lock
    // stays held from here through the insertion, so no other thread can change the ancestors in
    // between.
    for (const CALayer* ancestor = this; ancestor;
         ancestor = ancestor->superlayer_) {
      if (ancestor == layer) {
        fprintf(stderr, "platform: addSublayer would make a cycle\n");
        abort();
      }
    }
    // Detaching first also handles a layer that is already a child here: [child, other] becomes
    // [other] and then [other, child], with no duplicate entry.
    previous_parent_reference = layer->DetachLocked();
    layer->superlayer_ = this;
    sublayers_.push_back(std::move(added));
  }
  NoteLayerChange();
}

void CALayer::removeFromSuperlayer() {
  ScopedTypeRef<CALayer*> parent_reference;
  {
    MutexLock lock(&tree_mutex_);
    parent_reference = DetachLocked();
  }
  NoteLayerChange();
}

CGPoint CALayer::position() const {
  MutexLock lock(&mutex_);
  return position_;
}

void CALayer::setPosition(CGPoint position) {
  {
    MutexLock lock(&mutex_);
    position_ = position;
  }
  // Touches only the calling thread's transaction stack, so it needs no layer lock. The old and
  // new values are not compared, so setting an equal position counts as well.
  NoteLayerChange();
}

CGRect CALayer::bounds() const {
  MutexLock lock(&mutex_);
  return bounds_;
}

void CALayer::setBounds(CGRect bounds) {
  {
    MutexLock lock(&mutex_);
    bounds_ = bounds;
  }
  NoteLayerChange();
}

CAAutoresizingMask CALayer::autoresizingMask() const {
  MutexLock lock(&mutex_);
  return autoresizing_mask_;
}

void CALayer::setAutoresizingMask(CAAutoresizingMask mask) {
  {
    MutexLock lock(&mutex_);
    autoresizing_mask_ = mask;
  }
  NoteLayerChange();
}

CGColorRef CALayer::borderColor() const {
  MutexLock lock(&mutex_);
  return RetainAutoreleased(border_color_);
}

void CALayer::setBorderColor(CGColorRef color) {
  ScopedTypeRef<CGColorRef> held(color, OwnershipPolicy::kRetain);
  {
    MutexLock lock(&mutex_);
    // `held` now owns the previous color, if any, and releases it on return, after the unlock.
    std::swap(border_color_, held);
  }
  NoteLayerChange();
}

CGFloat CALayer::borderWidth() const {
  MutexLock lock(&mutex_);
  return border_width_;
}

void CALayer::setBorderWidth(CGFloat width) {
  {
    MutexLock lock(&mutex_);
    border_width_ = width;
  }
  NoteLayerChange();
}

bool CALayer::isHidden() const {
  MutexLock lock(&mutex_);
  return hidden_;
}

void CALayer::setHidden(bool hidden) {
  {
    MutexLock lock(&mutex_);
    hidden_ = hidden;
  }
  NoteLayerChange();
}

NSObject* CALayer::contents() const {
  MutexLock lock(&mutex_);
  return RetainAutoreleased(contents_);
}

void CALayer::setContents(NSObject* contents) {
  ScopedTypeRef<NSObject*> held(contents, OwnershipPolicy::kRetain);
  {
    MutexLock lock(&mutex_);
    std::swap(contents_, held);
  }
  // `held` now has the previous contents, released after the unlock.
  NoteLayerChange();
}

CGFloat CALayer::contentsScale() const {
  MutexLock lock(&mutex_);
  return contents_scale_;
}

void CALayer::setContentsScale(CGFloat scale) {
  {
    MutexLock lock(&mutex_);
    contents_scale_ = scale;
  }
  NoteLayerChange();
}
