// NSWindow: a window of the application, with its number, frame, content
// view and child windows. Whether it is in the application's window list is
// the desktop's doing (platform/testing/windows.h).

#ifndef PLATFORM_APPKIT_NS_WINDOW_H_
#define PLATFORM_APPKIT_NS_WINDOW_H_

#include <vector>

#include "base/mutex.h"
#include "base/thread_annotations.h"
#include "platform/appkit/ns_screen.h"
#include "platform/appkit/ns_view.h"
#include "platform/foundation/ns_array.h"
#include "platform/foundation/ns_geometry.h"
#include "platform/foundation/ns_object.h"
#include "platform/foundation/scoped_typeref.h"
#include "platform/objc/runtime.h"

class NSString;

using NSWindowStyleMask = NSUInteger;
inline constexpr NSWindowStyleMask NSWindowStyleMaskBorderless = 0;

enum NSBackingStoreType : NSUInteger {
  NSBackingStoreRetained = 0,
  NSBackingStoreNonretained = 1,
  NSBackingStoreBuffered = 2,
};

enum NSWindowOrderingMode : NSInteger {
  NSWindowBelow = -1,
  NSWindowOut = 0,
  NSWindowAbove = 1,
};

// Every method is thread-safe. Changes (frame, content view, child windows)
// belong on the main thread, as AppKit requires; those made elsewhere are
// counted with the view changes (platform_testing::ViewChangesOffMainThread).
// A window retains its content view and its child windows; a child does not
// retain its parent. The window's content view, and so its view tree, is
// released with the window, which therefore belongs on the main thread too.
//
// Accessibility: a window answers accessibilityAttributeValue: and
// accessibilityFocusedUIElement through the object runtime, with the
// implementations of its class (NSWindow::class_object() unless
// object_setClass gave it a subclass), so that replacing a method of a
// window class changes how its windows answer. The class "NSWindow" itself
// answers "AXRole" with "AXWindow", "AXChildren" with the window's own
// accessibility children (an array, empty unless the desktop set some), any
// other attribute with nil, and the focused element with the one the desktop
// set (nil by default). AppKit sends these messages on the main thread; the
// stand-in counts those sent elsewhere
// (platform_testing::AccessibilityCallsOffMainThread).
class NSWindow : public NSObject {
 public:
  NSWindow();
  // The desktop's: a window with the number `window_number` (which other
  // windows may have too; the platform gives -1 to a window that has no
  // window device).
  explicit NSWindow(NSInteger window_number);

  // [NSWindow class]: the runtime class of windows, registered on first use
  // with the two accessibility methods; never changes.
  static Class class_object();

  // The stand-in draws no frame around the content, so the window's frame is
  // `content_rect` (in screen coordinates) whatever the style. Gives the
  // window an empty content view of that size. Returns this window.
  NSWindow* initWithContentRect(NSRect content_rect,
                                NSWindowStyleMask style,
                                NSBackingStoreType backing,
                                bool defer);

  // Unique in the process, from 1 upwards, given when the window is made.
  NSInteger windowNumber() const;

  NSRect frame() const;
  // Moves and resizes the window; the content view takes the new size.
  void setFrame(NSRect frame, bool display);
  // The screen that holds the largest part of the frame (autoreleased); nil
  // when the window is off every screen.
  NSScreen* screen() const;
  // Screen coordinates into the window's (origin at the frame's origin).
  NSRect convertRectFromScreen(NSRect rect) const;

  // The root of the window's view tree, owned by the window; nil once set
  // so.
  NSView* contentView() const;
  // Makes `view` (retained; nil allowed) the content view at (0, 0) with the
  // window's size, first taking it out of its superview or other window. The
  // previous content view leaves the window.
  void setContentView(NSView* view);

  // The window this one is a child of, not retained; nil when none.
  NSWindow* parentWindow() const;
  // A snapshot of the child windows in the order added (autoreleased; nil
  // when there are none, as on the platform).
  NSArray* childWindows() const;
  // Makes `child` (retained) a child of this window, first taking it from
  // its current parent. A window cannot become a child of itself or of one
  // of its children: that aborts the process. The ordering is not kept.
  void addChildWindow(NSWindow* child, NSWindowOrderingMode place);
  // Nothing when `child` is not a child of this window.
  void removeChildWindow(NSWindow* child);

  // [window accessibilityAttributeValue:attribute]: sent through the
  // window's class.
  NSObject* accessibilityAttributeValue(NSString* attribute);
  // [window accessibilityFocusedUIElement]: likewise.
  NSObject* accessibilityFocusedUIElement();

  // The desktop's (platform/testing/windows.h): the window's own
  // accessibility children (`children` is retained; nil means none) and its
  // focused element (retained; nil allowed), as the class "NSWindow" reports
  // them.
  void setAccessibilityChildren(NSArray* children);
  void setAccessibilityFocusedUIElement(NSObject* element);
  // What the class "NSWindow" answers: a new autoreleased array of the own
  // children, and the focused element (valid while the window holds it).
  NSArray* OwnAccessibilityChildren() const;
  NSObject* OwnAccessibilityFocusedUIElement() const;

 protected:
  ~NSWindow() override;
  Class RuntimeClass() const override;

 private:
  friend class NSView;

  // One lock for every window's state, as for views. Taken before the views'
  // lock; never held while anything is released.
  static Mutex mutex_;

  const NSInteger window_number_;
  NSRect frame_ GUARDED_BY(mutex_);
  ScopedTypeRef<NSView*> content_view_ GUARDED_BY(mutex_);
  NSWindow* parent_window_ GUARDED_BY(mutex_) = nullptr;
  std::vector<ScopedTypeRef<NSWindow*>> child_windows_ GUARDED_BY(mutex_);
  ScopedTypeRef<NSArray*> accessibility_children_ GUARDED_BY(mutex_);
  ScopedTypeRef<NSObject*> accessibility_focused_element_ GUARDED_BY(mutex_);
};

#endif  // PLATFORM_APPKIT_NS_WINDOW_H_
