/*
 * Makes key events, plays them through the monitors to the application and reads back what
 * arrived. PostKeyEvent only queues its event, so a test waits with WaitForReceivedKeyEvents
 * before it reads.
 */
#include "platform/testing/key_presses.h"

#include <utility>

#include "platform/appkit/event_monitors.h"
#include "platform/appkit/ns_application.h"
#include "platform/appkit/ns_application_internal.h"
#include "platform/dispatch/dispatch.h"

namespace platform_testing {

ScopedTypeRef<NSEvent*> NewKeyEvent(const KeyEventFields& fields) {
  NSEvent* event = NSEvent::keyEventWithType(
      fields.type, fields.modifier_flags,
      NSString::stringWithUTF8String(fields.characters),
      NSString::stringWithUTF8String(fields.characters_ignoring_modifiers),
      fields.is_a_repeat, fields.key_code);
  // Takes a reference of its own, so the event outlives the caller's autorelease pool.
  return ScopedTypeRef<NSEvent*>(event, OwnershipPolicy::kRetain);
}

void PostKeyEvent(NSEvent* event) {
  dispatch_async(
      dispatch_get_main_queue(),
      [posted = ScopedTypeRef<NSEvent*>(event, OwnershipPolicy::kRetain)] {
        // Monitors may hand back another event, so `result` is what goes on; null means that one
        // consumed it.
        NSEvent* result = PassThroughEventMonitors(posted.get());
        if (result) {
          NSApp->sendEvent(result);
        }
      });
}

std::vector<ScopedTypeRef<NSEvent*>> ReceivedKeyEvents() {
  return ApplicationReceivedEvents();
}

uint64_t ReceivedKeyEventCount() {
  return ApplicationReceivedEventCount();
}

std::vector<ScopedTypeRef<NSEvent*>> TakeReceivedKeyEvents() {
  return TakeApplicationReceivedEvents();
}

bool WaitForReceivedKeyEvents(uint64_t count,
                              std::chrono::milliseconds timeout) {
  // `count` is a running total: with 5 received before and 2 more posted, wait for 7. A consumed
  // event does not raise it.
  return WaitForApplicationReceivedEvents(count, timeout);
}

std::vector<EventMonitorInfo> InstalledEventMonitors() {
  std::vector<EventMonitorInfo> list;
  for (const InstalledEventMonitor& monitor : ::InstalledEventMonitors()) {
    list.push_back({monitor.monitor, monitor.mask});
  }
  return list;
}

NSEvent* CallEventMonitor(NSObject* monitor, NSEvent* event) {
  return ::CallEventMonitor(monitor, event);
}

size_t KeyEventMisuses() {
  return KeyEventMisuseCount();
}

}  // namespace platform_testing
