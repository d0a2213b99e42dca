// NSView: a rectangle in its superview, with subviews and, when
// layer-backed, a backing layer.

#ifndef PLATFORM_APPKIT_NS_VIEW_H_
#define PLATFORM_APPKIT_NS_VIEW_H_

#include <vector>

#include "base/mutex.h"
#include "base/thread_annotations.h"
#include "platform/foundation/ns_array.h"
#include "platform/foundation/ns_geometry.h"
#include "platform/foundation/ns_object.h"
#include "platform/foundation/scoped_typeref.h"
#include "platform/quartz_core/ca_layer.h"

class NSTextInputContext;
class NSWindow;

enum NSViewLayerContentsRedrawPolicy : NSInteger {
  NSViewLayerContentsRedrawNever = 0,
  NSViewLayerContentsRedrawOnSetNeedsDisplay = 1,
  NSViewLayerContentsRedrawDuringViewResize = 2,
  NSViewLayerContentsRedrawBeforeViewResize = 3,
  NSViewLayerContentsRedrawCrossfade = 4,
};

enum NSViewLayerContentsPlacement : NSInteger {
  NSViewLayerContentsPlacementScaleAxesIndependently = 0,
  NSViewLayerContentsPlacementScaleProportionallyToFit = 1,
  NSViewLayerContentsPlacementScaleProportionallyToFill = 2,
  NSViewLayerContentsPlacementCenter = 3,
  NSViewLayerContentsPlacementTop = 4,
  NSViewLayerContentsPlacementTopRight = 5,
  NSViewLayerContentsPlacementRight = 6,
  NSViewLayerContentsPlacementBottomRight = 7,
  NSViewLayerContentsPlacementBottom = 8,
  NSViewLayerContentsPlacementBottomLeft = 9,
  NSViewLayerContentsPlacementLeft = 10,
  NSViewLayerContentsPlacementTopLeft = 11,
};

// A view may be made and configured on any thread (the system makes its
// views on the caller's thread). Changes to the view tree, the frame, the
// hidden state and the display state belong on the main thread, as AppKit
// requires; the stand-in performs them from any thread but counts those made
// elsewhere (platform_testing::ViewChangesOffMainThread). Likewise the last
// release of a view belongs on the main thread; the stand-in counts the
// views deallocated elsewhere (ViewDeallocationsOffMainThread). Every method
// is thread-safe.
//
// The backing layer is the view's own: the stand-in does not put it into the
// superview's layer, and the view's hidden state does not change the layer's
// hidden flag.
class NSView : public NSObject {
 public:
  NSView();

  // Sets the frame, in the superview's coordinates, and bounds of the same
  // size at (0, 0). Returns this view.
  NSView* initWithFrame(NSRect frame);

  NSRect frame() const;
  // Moves and resizes the view: the bounds keep their origin and take the
  // new size, and so do the backing layer's bounds.
  void setFrame(NSRect frame);
  NSRect bounds() const;

  // The superview, not retained; nil when the view is in none.
  NSView* superview() const;
  // A snapshot of the subviews, back to front (an empty array when none).
  NSArray* subviews() const;
  // Adds `view` in front of the other subviews, retained, first taking it
  // out of its current superview. Adding a view to itself or to one of its
  // subviews aborts the process.
  void addSubview(NSView* view);
  // Takes the view out of its superview, which releases it; nothing when it
  // has none.
  void removeFromSuperview();

  // The window whose content view tree holds this view, not retained; nil
  // when the view is in no window. A window's content view is not added to
  // another view.
  NSWindow* window() const;
  // `rect` in `view`'s coordinates, or in the window's when `view` is nil,
  // converted into this view's. Both views belong to one tree.
  NSRect convertRect(NSRect rect, const NSView* view) const;

  // The input context of a view that takes text input, owned by the view;
  // nil for the base class, which takes none.
  virtual NSTextInputContext* inputContext() const;

  // YES makes the view layer-backed: it gets a backing layer of its bounds'
  // size at its frame's origin. NO drops the layer.
  bool wantsLayer() const;
  void setWantsLayer(bool wants_layer);
  // The backing layer, owned by the view; nil unless layer-backed.
  CALayer* layer() const;
  NSViewLayerContentsRedrawPolicy layerContentsRedrawPolicy() const;
  void setLayerContentsRedrawPolicy(NSViewLayerContentsRedrawPolicy policy);
  NSViewLayerContentsPlacement layerContentsPlacement() const;
  void setLayerContentsPlacement(NSViewLayerContentsPlacement placement);

  bool isHidden() const;
  // Hiding calls viewDidHide; unhiding a hidden view calls viewDidUnhide on
  // it and on every view below it that is not hidden itself, on the calling
  // thread after the change.
  void setHidden(bool hidden);
  bool needsDisplay() const;
  void setNeedsDisplay(bool needs_display);

  // AppKit's notifications; the base class does nothing.
  virtual void viewDidHide();
  virtual void viewDidUnhide();

 protected:
  ~NSView() override;

 private:
  friend class NSWindow;

  // One lock for every view's state, so that tree changes are one step and
  // need no lock order. It is never held while the view calls out (layers,
  // releases, the notifications).
  static Mutex mutex_;
  // Held across a change of the frame and the matching change of the
  // backing layer (setFrame, and setWantsLayer making the layer), so that
  // concurrent calls leave both from the same call. Taken before mutex_ and
  // the layer's lock; nothing is released while it is held.
  Mutex geometry_mutex_ ACQUIRED_BEFORE(mutex_);

  // Takes this view out of its superview's list; the caller releases the
  // returned reference after unlocking.
  ScopedTypeRef<NSView*> DetachLocked() REQUIRES(mutex_);
  // The origin of this view's coordinates in the window's.
  NSPoint OriginInWindowLocked() const REQUIRES(mutex_);
  // This view's subviews and theirs, those that are not hidden, retained.
  void CollectVisibleDescendantsLocked(
      std::vector<ScopedTypeRef<NSView*>>* views) const REQUIRES(mutex_);

  NSRect frame_ GUARDED_BY(mutex_);
  NSRect bounds_ GUARDED_BY(mutex_);
  NSView* superview_ GUARDED_BY(mutex_) = nullptr;
  // The window of which this view is the content view; set and cleared by
  // the window with both locks held.
  NSWindow* window_ GUARDED_BY(mutex_) = nullptr;
  std::vector<ScopedTypeRef<NSView*>> subviews_ GUARDED_BY(mutex_);
  ScopedTypeRef<CALayer*> layer_ GUARDED_BY(mutex_);
  NSViewLayerContentsRedrawPolicy redraw_policy_ GUARDED_BY(mutex_) =
      NSViewLayerContentsRedrawDuringViewResize;
  NSViewLayerContentsPlacement placement_ GUARDED_BY(mutex_) =
      NSViewLayerContentsPlacementScaleAxesIndependently;
  bool hidden_ GUARDED_BY(mutex_) = false;
  bool needs_display_ GUARDED_BY(mutex_) = false;
};

#endif  // PLATFORM_APPKIT_NS_VIEW_H_
