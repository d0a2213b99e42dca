// The key-event listener of the exported interface: the subscriptions of
// one listener key, all KeyEventCallbacks, fed by one KeyEventMonitor.

#ifndef NATIVE_KEY_EVENTS_KEY_EVENT_LISTENER_H_
#define NATIVE_KEY_EVENTS_KEY_EVENT_LISTENER_H_

#include <stdint.h>

#include <memory>

#include "native/key_events/event_listener.h"
#include "native/key_events/event_listener_registry.h"
#include "native/key_events/key_event_monitor.h"
#include "native/toolkit.h"
#include "platform/appkit/ns_event.h"

// Made, started, stopped and destroyed by the exported interface's
// registry (KeyEventListenerRegistry). Every event that its monitor passes
// on is delivered synchronously on the main thread to each subscription of
// the key, in the order they were added, with no lock held. The monitor
// holds only a weak reference to the listener: a delivery holds it strongly
// for its duration, so a listener whose last subscription a callback
// removed is destroyed on the main thread when that delivery ends.
class KeyEventListener : public EventListener<KeyEventCallback> {
 public:
  explicit KeyEventListener(int64_t key);
  // Deletes the monitor, which stops it (nothing more after Stop()).
  ~KeyEventListener() override;

  // Makes a new monitor around a weak reference to this listener, replacing
  // (and so stopping) an older one, and installs it on the calling thread.
  // Always true. The registry calls it once, before any other thread can
  // find the listener.
  bool Start() override;
  // Stops the monitor: its AppKit removal is posted to the main queue. The
  // monitor object stays until the destructor. A second call does nothing.
  void Stop() override;

  // The monitor callback's body, on the main thread: the seven values of
  // `event` (for a modifier change, empty texts and no repeat, without
  // asking the event for them) go to DispatchKeyEvent().
  void OnKeyEvent(NSEvent* event, bool input_method_active);
  // Calls every subscription still subscribed, in insertion order, with the
  // seven values; returns when all calls have returned.
  void DispatchKeyEvent(int64_t type,
                        uint64_t modifier_flags,
                        bool is_a_repeat,
                        unsigned short key_code,
                        const char* characters,
                        const char* characters_ignoring_modifiers,
                        bool input_method_active);

 private:
  // Null until the first Start(). Written only by Start(), which runs before
  // the listener is shared; Stop() and the destructor only read it.
  std::unique_ptr<KeyEventMonitor> monitor;
};

// The exported interface's registry, behind add_event_listener and
// remove_event_listener: made on first use, never destroyed.
using KeyEventListenerRegistry = EventListenerRegistry<KeyEventListener>;

#endif  // NATIVE_KEY_EVENTS_KEY_EVENT_LISTENER_H_
