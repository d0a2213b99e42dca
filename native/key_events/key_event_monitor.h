// The holder of one AppKit local monitor for key down, key up and modifier
// changes, with the filter that both key listeners share.

#ifndef NATIVE_KEY_EVENTS_KEY_EVENT_MONITOR_H_
#define NATIVE_KEY_EVENTS_KEY_EVENT_MONITOR_H_

#include <functional>
#include <memory>

#include "base/mutex.h"
#include "base/thread_annotations.h"
#include "platform/appkit/ns_event.h"
#include "platform/foundation/ns_object.h"

// Each event that AppKit hands the monitor's handler (on the main thread) is
// filtered, then goes on to the application unchanged: the monitor observes
// and never consumes or replaces an event.
//  - While a correction indicator is recorded as up, the event dismisses it
//    and reaches no callback.
//  - While the current keyboard input source is an input method, only the
//    direct-input keys and events with Control or Command are passed on;
//    everything else is left to the input method.
// Whatever passes reaches the callback synchronously on the main thread,
// with whether an input method is active.
//
// Owned by one listener. Start() and Stop() run on the thread of the
// listener operation that calls them, the destructor on whichever thread
// destroys the listener. The callback is shared by the monitor, the handler
// installed in AppKit and the pending removal, so it lives until AppKit has
// let go of the handler, and the monitor itself may be destroyed earlier.
class KeyEventMonitor {
 public:
  using Callback =
      std::function<void(NSEvent* event, bool input_method_active)>;

  // Installs nothing yet.
  explicit KeyEventMonitor(Callback callback);
  KeyEventMonitor(const KeyEventMonitor&) = delete;
  KeyEventMonitor& operator=(const KeyEventMonitor&) = delete;
  // Stops the monitor first.
  ~KeyEventMonitor();

  // Installs the AppKit monitor on the calling thread, which must be one on
  // which AppKit work is allowed. Nothing when installed already or stopped:
  // a stopped monitor is never installed again. When AppKit refuses the
  // monitor, a later Start() tries again.
  void Start() EXCLUDES(mutex);
  // Takes the monitor down for good and returns at once: the AppKit
  // monitor's removal is posted to the main queue (also when called there),
  // and until it has run, events still reach the callback. When nothing was
  // installed the monitor's reference to the callback is dropped here.
  void Stop() EXCLUDES(mutex);

  // The handler that AppKit calls on the main thread with each monitored
  // event; returns `event`. Refers to the callback only, never to a monitor.
  static NSEvent* OnLocalEvent(const Callback& callback, NSEvent* event);

  // The events monitored: key down, key up and modifier changes.
  static constexpr NSEventMask kEventMask =
      NSEventMaskKeyDown | NSEventMaskKeyUp | NSEventMaskFlagsChanged;

 private:
  // Held across the AppKit install call of Start() and for the take of
  // Stop(); never by the handler, and no callback runs under it.
  Mutex mutex;
  // Null once Stop() has taken it.
  std::shared_ptr<const Callback> callback GUARDED_BY(mutex);
  // The installed AppKit monitor, not retained (AppKit owns it); nil while
  // none is installed.
  NSObject* token GUARDED_BY(mutex) = nullptr;
};

// True when the current keyboard input source is an input method: a source
// without a Unicode key layout. No source counts as no input method. Fetches
// and releases the source anew on each call.
bool CurrentInputSourceHasNoKeyLayout();

// True when the event's key code is one of the 35 direct-input keys: the
// digit row's digits, Return, Tab, Space, Delete, Escape, the keypad's
// digits and Enter, Home, Page Up, Forward Delete, End, Page Down and the
// four arrows.
bool IsDirectInputKeyCode(NSEvent* event);

// True when the event's modifier flags hold Control or Command.
bool HasControlOrCommandModifier(NSEvent* event);

#endif  // NATIVE_KEY_EVENTS_KEY_EVENT_MONITOR_H_
