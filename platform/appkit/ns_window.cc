/*
 * Keeps window state behind one lock shared by all windows, and registers the runtime class that
 * answers accessibility messages. Changes to owned references share a pattern: the incoming object
 * is retained before locking, the outgoing reference ends up in a local that outlives the lock,
 * and the release happens with the lock free. Where a view's window link changes too, the views'
 * lock is taken second, and views are resized once both are free. Accessibility queries leave
 * through the object runtime and, for the base class, return to the Own getters.
 */
#include "platform/appkit/ns_window.h"

#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <utility>

#include "platform/appkit/appkit_checks.h"
#include "platform/appkit/ns_accessibility.h"
#include "platform/appkit/ns_screen_internal.h"
#include "platform/foundation/tree_children.h"
#include "platform/objc/message.h"

namespace {

// Holds the last number given out, so it starts at 0 and the first counted window gets 1.
std::atomic<NSInteger> g_last_window_number{0};

// The class "NSWindow"'s accessibility methods.
id WindowAttributeValue(id self, SEL selector, NSString* attribute) {
  auto* window = static_cast<NSWindow*>(self);
  if (!attribute) {
    return nullptr;
  }
  if (attribute->isEqualToString(NSAccessibilityRoleAttribute)) {
    return NSAccessibilityWindowRole;
  }
  if (attribute->isEqualToString(NSAccessibilityChildrenAttribute)) {
    return window->OwnAccessibilityChildren();
  }
  return nullptr;
}

id WindowFocusedUIElement(id self, SEL selector) {
  return static_cast<NSWindow*>(self)->OwnAccessibilityFocusedUIElement();
}

}  // namespace

Mutex NSWindow::mutex_;

// fetch_add returns the value before the increment, hence the + 1: with 4 stored, this window gets
// 5 and 5 is stored. The atomic step keeps two threads from drawing the same number.
NSWindow::NSWindow() : window_number_(g_last_window_number.fetch_add(1) + 1) {}

// Does not touch the counter, so a number passed here is neither checked for duplicates nor
// skipped later.
NSWindow::NSWindow(NSInteger window_number) : window_number_(window_number) {}

Class NSWindow::class_object() {
  // A function-local static is initialized once even when threads race here, so the class name is
  // registered a single time.
  static Class cls = [] {
    Class window = objc_allocateClassPair(NSObjectRootClass(), "NSWindow", 0);
    // Methods go in before registration, so the class is complete when it can first be looked up.
    class_addMethod(window, AccessibilityAttributeValueSelector(),
                    reinterpret_cast<IMP>(&WindowAttributeValue), "@24@0:8@16");
    class_addMethod(window, AccessibilityFocusedUIElementSelector(),
                    reinterpret_cast<IMP>(&WindowFocusedUIElement), "@16@0:8");
    objc_registerClassPair(window);
    return window;
  }();
  return cls;
}

Class NSWindow::RuntimeClass() const {
  return class_object();
}

NSObject* NSWindow::accessibilityAttributeValue(NSString* attribute) {
  CheckAccessibilityThread();
  // The lookup starts at the object's current class, so a subclass set with object_setClass can
  // answer, and one without its own method inherits WindowAttributeValue.
  return objc_msgSend<id>(this, AccessibilityAttributeValueSelector(),
                          attribute);
}

NSObject* NSWindow::accessibilityFocusedUIElement() {
  CheckAccessibilityThread();
  return objc_msgSend<id>(this, AccessibilityFocusedUIElementSelector());
}

void NSWindow::setAccessibilityChildren(NSArray* children) {
  // Declared before the lock and so destroyed after it: the swap leaves the old array here, to be
  // released once the mutex is free.
  ScopedTypeRef<NSArray*> reference(children, OwnershipPolicy::kRetain);
  MutexLock lock(&mutex_);
  std::swap(accessibility_children_, reference);
}

void NSWindow::setAccessibilityFocusedUIElement(NSObject* element) {
  ScopedTypeRef<NSObject*> reference(element, OwnershipPolicy::kRetain);
  MutexLock lock(&mutex_);
  std::swap(accessibility_focused_element_, reference);
}

NSArray* NSWindow::OwnAccessibilityChildren() const {
  ScopedTypeRef<NSArray*> children;
  {
    MutexLock lock(&mutex_);
    // This second reference keeps the array alive while it is copied outside the lock, even if a
    // setter replaces it meanwhile.
    children = accessibility_children_;
  }
  return children ? children->arrayByAddingObjectsFromArray(nullptr)
                  : NSArray::arrayWithObjects(nullptr, 0);
}

NSObject* NSWindow::OwnAccessibilityFocusedUIElement() const {
  MutexLock lock(&mutex_);
  return accessibility_focused_element_.get();
}

NSWindow::~NSWindow() {
  // Children and the content view are released after the unlock.
  std::vector<ScopedTypeRef<NSWindow*>> children;
  ScopedTypeRef<NSView*> content_view;
  {
    MutexLock lock(&mutex_);
    for (ScopedTypeRef<NSWindow*>& child : child_windows_) {
      // The back pointer is not retained, so a child that outlives this window would otherwise
      // keep a dangling parent.
      child->parent_window_ = nullptr;
    }
    children.swap(child_windows_);
    std::swap(content_view, content_view_);
    if (content_view) {
      // Same order as in setContentView, window lock and then view lock; taking them the other way
      // round could deadlock.
      MutexLock view_lock(&NSView::mutex_);
      content_view->window_ = nullptr;
    }
  }
}

NSWindow* NSWindow::initWithContentRect(NSRect content_rect,
                                        NSWindowStyleMask /*style*/,
                                        NSBackingStoreType /*backing*/,
                                        bool /*defer*/) {
  {
    MutexLock lock(&mutex_);
    // Must precede setContentView, which sizes the view from frame_.
    frame_ = content_rect;
  }
  // Adopts the reference from alloc. setContentView retains its own, which remains when this one
  // goes at the end.
  ScopedTypeRef<NSView*> view(alloc<NSView>(), OwnershipPolicy::kAssume);
  view->initWithFrame(
      NSMakeRect(0, 0, content_rect.size.width, content_rect.size.height));
  setContentView(view.get());
  return this;
}

NSInteger NSWindow::windowNumber() const {
  return window_number_;
}

NSRect NSWindow::frame() const {
  MutexLock lock(&mutex_);
  return frame_;
}

void NSWindow::setFrame(NSRect frame, bool /*display*/) {
  CheckViewChangeThread();
  ScopedTypeRef<NSView*> content_view;
  {
    MutexLock lock(&mutex_);
    frame_ = frame;
    // The extra reference keeps the view alive after the unlock, when another thread could replace
    // it.
    content_view = content_view_;
  }
  if (content_view) {
    content_view->setFrame(
        NSMakeRect(0, 0, frame.size.width, frame.size.height));
  }
}

NSScreen* NSWindow::screen() const {
  return ScreenHoldingRect(frame());
}

NSRect NSWindow::convertRectFromScreen(NSRect rect) const {
  // One snapshot serves both subtractions. With the frame at (100, 50), the screen point (105, 56)
  // becomes (5, 6).
  NSRect frame = this->frame();
  rect.origin.x -= frame.origin.x;
  rect.origin.y -= frame.origin.y;
  return rect;
}

NSView* NSWindow::contentView() const {
  MutexLock lock(&mutex_);
  return content_view_.get();
}

void NSWindow::setContentView(NSView* view) {
  CheckViewChangeThread();
  // Every reference that leaves a tree or a window is dropped after the
  // unlock, as a release may deallocate a view.
  ScopedTypeRef<NSView*> added(view, OwnershipPolicy::kRetain);
  ScopedTypeRef<NSView*> previous;
  ScopedTypeRef<NSView*> taken_from_other_window;
  ScopedTypeRef<NSView*> taken_from_superview;
  NSRect frame;
  {
    MutexLock lock(&mutex_);
    // Also covers null when there is no content view. The view's frame is not reset on this path.
    if (content_view_.get() == view) {
      return;
    }
    frame = frame_;
    MutexLock view_lock(&NSView::mutex_);
    if (view) {
      if (NSWindow* other = view->window_) {
        // The other window's field may be changed here because mutex_ covers every window. It is
        // left with no content view.
        std::swap(taken_from_other_window, other->content_view_);
      }
      taken_from_superview = view->DetachLocked();
      view->window_ = this;
    }
    if (content_view_) {
      content_view_->window_ = nullptr;
    }
    previous = std::move(content_view_);
    content_view_ = std::move(added);
  }
  if (view) {
    view->setFrame(NSMakeRect(0, 0, frame.size.width, frame.size.height));
  }
}

NSWindow* NSWindow::parentWindow() const {
  MutexLock lock(&mutex_);
  return parent_window_;
}

NSArray* NSWindow::childWindows() const {
  MutexLock lock(&mutex_);
  return ArrayOfChildren(child_windows_);
}

void NSWindow::addChildWindow(NSWindow* child, NSWindowOrderingMode /*place*/) {
  CheckViewChangeThread();
  ScopedTypeRef<NSWindow*> added(child, OwnershipPolicy::kRetain);
  // Dropped after the unlock.
  ScopedTypeRef<NSWindow*> previous_parent_reference;
  {
    MutexLock lock(&mutex_);
    // Starting at this window catches child == this on the first step, and an ancestor further up.
    // The walk comes before any link changes.
    for (const NSWindow* ancestor = this; ancestor;
         ancestor = ancestor->parent_window_) {
      if (ancestor == child) {
        fprintf(stderr, "platform: addChildWindow would make a cycle\n");
        abort();
      }
    }
    // The current parent may be this window: the child is then taken out and appended again, so it
    // is listed once, in last place.
    if (child->parent_window_) {
      previous_parent_reference =
          TakeChild(&child->parent_window_->child_windows_, child);
    }
    child->parent_window_ = this;
    child_windows_.push_back(std::move(added));
  }
}

void NSWindow::removeChildWindow(NSWindow* child) {
  CheckViewChangeThread();
  ScopedTypeRef<NSWindow*> reference;
  {
    MutexLock lock(&mutex_);
    if (child->parent_window_ != this) {
      return;
    }
    reference = TakeChild(&child_windows_, child);
    child->parent_window_ = nullptr;
  }
}
