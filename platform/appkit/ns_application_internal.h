// The application's window list behind NSApplication::windows; changed
// through platform/testing/windows.h.

#ifndef PLATFORM_APPKIT_NS_APPLICATION_INTERNAL_H_
#define PLATFORM_APPKIT_NS_APPLICATION_INTERNAL_H_

#include <stddef.h>

class NSWindow;

// Appends `window`, retained, unless it is in the list already.
void OpenApplicationWindow(NSWindow* window);
// Takes `window` out of the list and releases it; nothing when absent.
void CloseApplicationWindow(NSWindow* window);
// Empties the list, releasing every window, on the calling thread.
void CloseAllApplicationWindows();
size_t ApplicationWindowCount();

#endif  // PLATFORM_APPKIT_NS_APPLICATION_INTERNAL_H_
