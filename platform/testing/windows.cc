/*
 * Makes, opens, closes and lists windows. Initialising and closing them goes through
 * RunOnMainThread; opening, counting and listing are called directly on the caller's thread.
 */
#include "platform/testing/windows.h"

#include "platform/appkit/ns_application.h"
#include "platform/appkit/ns_application_internal.h"
#include "platform/foundation/autorelease_pool.h"

namespace platform_testing {

namespace {

MainThreadRef<NSWindow*> InitWindow(NSWindow* allocated, NSRect frame) {
  MainThreadRef<NSWindow*> window(allocated, OwnershipPolicy::kAssume);
  // The window's content view is made on the main thread, where view
  // changes belong.
  RunOnMainThread([&window, frame] {
    window->initWithContentRect(frame, NSWindowStyleMaskBorderless,
                                NSBackingStoreBuffered, false);
  });
  return window;
}

}  // namespace

MainThreadRef<NSWindow*> NewWindow(NSRect frame) {
  return InitWindow(NSObject::alloc<NSWindow>(), frame);
}

MainThreadRef<NSWindow*> NewWindowWithNumber(NSRect frame,
                                             NSInteger window_number) {
  // alloc passes the number to the window's constructor, so it is in place before
  // initWithContentRect runs.
  return InitWindow(NSObject::alloc<NSWindow>(window_number), frame);
}

void OpenWindow(NSWindow* window) {
  OpenApplicationWindow(window);
}

void CloseWindow(NSWindow* window) {
  // The list may hold the last reference, so the removal itself runs on the main thread.
  RunOnMainThread([window] { CloseApplicationWindow(window); });
}

void CloseAllWindows() {
  RunOnMainThread([] { CloseAllApplicationWindows(); });
}

size_t OpenWindowCount() {
  return ApplicationWindowCount();
}

namespace {

// `array` must not be null; an empty one gives an empty vector.
std::vector<NSWindow*> Windows(const NSArray* array) {
  std::vector<NSWindow*> windows;
  for (NSUInteger i = 0; i < array->count(); ++i) {
    windows.push_back(static_cast<NSWindow*>(array->objectAtIndex(i)));
  }
  return windows;
}

}  // namespace

std::vector<NSWindow*> OpenWindows() {
  // Covers both the array and the copying; the pointers returned carry no reference.
  ScopedAutoreleasePool pool;
  return Windows(NSApp->windows());
}

std::vector<NSWindow*> ChildWindows(const NSWindow* window) {
  ScopedAutoreleasePool pool;
  return Windows(window->childWindows());
}

}  // namespace platform_testing
