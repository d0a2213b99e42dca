// Test controls of the keyboard: the user's key presses, the application
// that receives them, and readers of the installed local event monitors.

#ifndef PLATFORM_TESTING_KEY_PRESSES_H_
#define PLATFORM_TESTING_KEY_PRESSES_H_

#include <stddef.h>
#include <stdint.h>

#include <chrono>
#include <vector>

#include "platform/appkit/ns_event.h"
#include "platform/foundation/scoped_typeref.h"
#include "platform/testing/main_thread.h"

namespace platform_testing {

// The fields of a key event; the texts are UTF-8 and unused for a modifier
// change.
struct KeyEventFields {
  NSEventType type = NSEventTypeKeyDown;
  NSEventModifierFlags modifier_flags = 0;
  unsigned short key_code = 0;
  const char* characters = "";
  const char* characters_ignoring_modifiers = "";
  bool is_a_repeat = false;
};

// A new key event with `fields`, owned by the caller.
ScopedTypeRef<NSEvent*> NewKeyEvent(const KeyEventFields& fields);

// The user presses a key: posts `event` to the main queue, where it passes
// through every installed monitor whose mask holds its type, in
// installation order, and then what the monitors let through goes to the
// application (NSApplication::sendEvent), which records it. Returns at once;
// the event is retained until then.
void PostKeyEvent(NSEvent* event);

// What the application received, in order; a consumed event (a monitor
// returned nil) is not received.
std::vector<ScopedTypeRef<NSEvent*>> ReceivedKeyEvents();
// How many events the application has received since the process started.
uint64_t ReceivedKeyEventCount();
// Hands over and forgets the recorded events (the count stays).
std::vector<ScopedTypeRef<NSEvent*>> TakeReceivedKeyEvents();
// Waits until the application has received `count` events in all. False
// when that has not happened within `timeout`.
[[nodiscard]] bool WaitForReceivedKeyEvents(
    uint64_t count,
    std::chrono::milliseconds timeout = kMainThreadTimeout);

struct EventMonitorInfo {
  NSObject* monitor;
  NSEventMask mask;
};
// The installed local monitors, in installation order.
std::vector<EventMonitorInfo> InstalledEventMonitors();
// Calls one installed monitor's handler with `event` on the calling thread,
// as AppKit does on the main thread, and returns its result; nil when the
// monitor is not installed.
NSEvent* CallEventMonitor(NSObject* monitor, NSEvent* event);

// How often a modifier-change event has been asked for its texts or repeat
// flag since the process started (the platform raises an exception).
size_t KeyEventMisuses();

}  // namespace platform_testing

#endif  // PLATFORM_TESTING_KEY_PRESSES_H_
