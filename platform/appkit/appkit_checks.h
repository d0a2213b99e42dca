// The stand-in's record of AppKit calls and deallocations made off the main
// thread; read through platform/testing/appkit.h.

#ifndef PLATFORM_APPKIT_APPKIT_CHECKS_H_
#define PLATFORM_APPKIT_APPKIT_CHECKS_H_

#include <stddef.h>

// Counts the call when it is not made on the main thread.
void CheckViewChangeThread();

size_t ViewChangesOffMainThreadCount();

// Counts a view's deallocation when it does not happen on the main thread:
// AppKit requires that views are released there.
void CheckViewDeallocationThread();

size_t ViewDeallocationsOffMainThreadCount();

// Counts the call when it is not made on the main thread: an accessibility
// message to a window (AppKit sends them there, and the system's replaced
// window methods expect it), or the registration of a remote element.
void CheckAccessibilityThread();

size_t AccessibilityCallsOffMainThreadCount();

#endif  // PLATFORM_APPKIT_APPKIT_CHECKS_H_
