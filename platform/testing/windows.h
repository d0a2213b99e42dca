// Desktop control of the application's windows (NSApplication::windows).

#ifndef PLATFORM_TESTING_WINDOWS_H_
#define PLATFORM_TESTING_WINDOWS_H_

#include <stddef.h>

#include <vector>

#include "platform/appkit/ns_window.h"
#include "platform/foundation/ns_geometry.h"
#include "platform/testing/main_thread.h"

namespace platform_testing {

// A new borderless window with `frame` (in screen coordinates) and an empty
// content view, not yet open; the reference is dropped on the main thread.
MainThreadRef<NSWindow*> NewWindow(NSRect frame);
// Likewise, with the window number `window_number` (which other windows may
// have too).
MainThreadRef<NSWindow*> NewWindowWithNumber(NSRect frame,
                                             NSInteger window_number);

// Appends `window` (retained) to the application's windows; nothing when it
// is open already. Any thread.
void OpenWindow(NSWindow* window);
// Takes `window` out of the application's windows; the list's reference is
// dropped on the main thread. Nothing when it is not open. Any thread but
// not while a MainThreadPause holds the main thread.
void CloseWindow(NSWindow* window);
// Closes every open window likewise.
void CloseAllWindows();
size_t OpenWindowCount();

// The application's windows, in order, and a window's child windows, not
// retained: they stay valid while the list or the parent holds them. Read
// inside an autorelease pool of their own, so that they leave no reference
// behind (which would otherwise be dropped off the main thread).
std::vector<NSWindow*> OpenWindows();
std::vector<NSWindow*> ChildWindows(const NSWindow* window);

// Closes every window when the scope ends, so that a test leaves none open.
class ScopedWindowCloser {
 public:
  ScopedWindowCloser() = default;
  ScopedWindowCloser(const ScopedWindowCloser&) = delete;
  ScopedWindowCloser& operator=(const ScopedWindowCloser&) = delete;
  ~ScopedWindowCloser() { CloseAllWindows(); }
};

}  // namespace platform_testing

#endif  // PLATFORM_TESTING_WINDOWS_H_
