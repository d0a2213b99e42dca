// The application's window list behind NSApplication::windows, changed
// through platform/testing/windows.h, and its record of the events that
// NSApplication::sendEvent received, read through
// platform/testing/key_presses.h.

#ifndef PLATFORM_APPKIT_NS_APPLICATION_INTERNAL_H_
#define PLATFORM_APPKIT_NS_APPLICATION_INTERNAL_H_

#include <stddef.h>
#include <stdint.h>

#include <chrono>
#include <vector>

#include "platform/appkit/ns_event.h"
#include "platform/foundation/scoped_typeref.h"

class NSWindow;

// Appends `window`, retained, unless it is in the list already.
void OpenApplicationWindow(NSWindow* window);
// Takes `window` out of the list and releases it; nothing when absent.
void CloseApplicationWindow(NSWindow* window);
// Empties the list, releasing every window, on the calling thread.
void CloseAllApplicationWindows();
size_t ApplicationWindowCount();

// The events received, in order, each retained.
std::vector<ScopedTypeRef<NSEvent*>> ApplicationReceivedEvents();
// Hands over and forgets the recorded events (the count stays).
std::vector<ScopedTypeRef<NSEvent*>> TakeApplicationReceivedEvents();
// How many events were received since the process started.
uint64_t ApplicationReceivedEventCount();
// Waits until `count` events have been received in all; false when that
// has not happened within `timeout`.
bool WaitForApplicationReceivedEvents(uint64_t count,
                                      std::chrono::milliseconds timeout);

#endif  // PLATFORM_APPKIT_NS_APPLICATION_INTERNAL_H_
