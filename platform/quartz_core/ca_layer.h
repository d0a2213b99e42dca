// CALayer: a node of the layer tree with the properties that the toolkit
// sets and tests read.

#ifndef PLATFORM_QUARTZ_CORE_CA_LAYER_H_
#define PLATFORM_QUARTZ_CORE_CA_LAYER_H_

#include <vector>

#include "base/mutex.h"
#include "base/thread_annotations.h"
#include "platform/core_graphics/cg_color.h"
#include "platform/core_graphics/cg_geometry.h"
#include "platform/foundation/ns_array.h"
#include "platform/foundation/ns_object.h"
#include "platform/foundation/scoped_typeref.h"

using CAAutoresizingMask = unsigned int;
enum : CAAutoresizingMask {
  kCALayerNotSizable = 0,
  kCALayerMinXMargin = 1u << 0,
  kCALayerWidthSizable = 1u << 1,
  kCALayerMaxXMargin = 1u << 2,
  kCALayerMinYMargin = 1u << 3,
  kCALayerHeightSizable = 1u << 4,
  kCALayerMaxYMargin = 1u << 5,
};

// Thread-safe: every property may be read and written from any thread (the
// system keeps to Core Animation's rules anyway). Object properties are
// retained by the layer; their getters return an object that stays valid
// until the current autorelease pool drains. Each setter and each tree
// change counts as one layer change of the innermost open CATransaction of
// the calling thread.
class CALayer : public NSObject {
 public:
  CALayer();
  CALayer* init() { return this; }

  // The layer tree. A layer retains its sublayers; `superlayer` is not
  // retained.
  CALayer* superlayer() const;
  // A snapshot of the sublayers, back to front; nil when there are none.
  NSArray* sublayers() const;
  // Appends `layer` in front of the other sublayers, first taking it out of
  // its current superlayer (also when that is this layer). Adding a layer to
  // itself or to one of its sublayers aborts the process.
  void addSublayer(CALayer* layer);
  // Takes the layer out of its superlayer, which releases it; nothing when
  // it has none.
  void removeFromSuperlayer();

  CGPoint position() const;
  void setPosition(CGPoint position);
  CGRect bounds() const;
  void setBounds(CGRect bounds);
  CAAutoresizingMask autoresizingMask() const;
  void setAutoresizingMask(CAAutoresizingMask mask);
  // nil until set.
  CGColorRef borderColor() const;
  void setBorderColor(CGColorRef color);
  // 0 until set.
  CGFloat borderWidth() const;
  void setBorderWidth(CGFloat width);
  bool isHidden() const;
  void setHidden(bool hidden);
  // What the layer shows: an IOSurface, a CGImage or an NSImage; nil until
  // set.
  NSObject* contents() const;
  void setContents(NSObject* contents);
  // 1.0 until set.
  CGFloat contentsScale() const;
  void setContentsScale(CGFloat scale);

 protected:
  ~CALayer() override;

 private:
  // One lock for the whole tree, so that moving a layer between two parents
  // is one step. Objects are released only after it is unlocked.
  static Mutex tree_mutex_;
  CALayer* superlayer_ GUARDED_BY(tree_mutex_) = nullptr;
  std::vector<ScopedTypeRef<CALayer*>> sublayers_ GUARDED_BY(tree_mutex_);

  // Takes this layer out of its superlayer's list; the caller releases the
  // returned reference after unlocking.
  ScopedTypeRef<CALayer*> DetachLocked() REQUIRES(tree_mutex_);

  mutable Mutex mutex_;
  CGPoint position_ GUARDED_BY(mutex_);
  CGRect bounds_ GUARDED_BY(mutex_);
  CAAutoresizingMask autoresizing_mask_ GUARDED_BY(mutex_) = kCALayerNotSizable;
  ScopedTypeRef<CGColorRef> border_color_ GUARDED_BY(mutex_);
  CGFloat border_width_ GUARDED_BY(mutex_) = 0;
  bool hidden_ GUARDED_BY(mutex_) = false;
  ScopedTypeRef<NSObject*> contents_ GUARDED_BY(mutex_);
  CGFloat contents_scale_ GUARDED_BY(mutex_) = 1.0;
};

#endif  // PLATFORM_QUARTZ_CORE_CA_LAYER_H_
