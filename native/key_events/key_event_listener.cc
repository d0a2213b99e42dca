#include "native/key_events/key_event_listener.h"

#include <utility>

#include "platform/foundation/ns_string.h"

namespace {

// The UTF-8 text of one of the event's strings; "" for none.
const char* TextOf(NSString* string) {
  const char* text = string ? string->UTF8String() : nullptr;
  return text ? text : "";
}

}  // namespace

KeyEventListener::KeyEventListener(int64_t key) : EventListener(key) {}

KeyEventListener::~KeyEventListener() {
  monitor.reset();
}

bool KeyEventListener::Start() {
  std::weak_ptr<EventListener> weak = weak_this();
  auto created = std::make_unique<KeyEventMonitor>(
      [weak = std::move(weak)](NSEvent* event, bool input_method_active) {
        std::shared_ptr<EventListener> strong = weak.lock();
        if (!strong) {
          return;
        }
        static_cast<KeyEventListener*>(strong.get())
            ->OnKeyEvent(event, input_method_active);
        // When this was the last reference, the listener goes here, on the
        // main thread.
      });
  // The older monitor, if any, is destroyed (and so stopped) here.
  monitor = std::move(created);
  monitor->Start();
  return true;
}

void KeyEventListener::Stop() {
  if (monitor) {
    monitor->Stop();
  }
}

void KeyEventListener::OnKeyEvent(NSEvent* event, bool input_method_active) {
  const char* characters = "";
  const char* characters_ignoring_modifiers = "";
  bool is_a_repeat = false;
  // A modifier change has neither texts nor a repeat flag: asking it for
  // them is an error on the platform.
  if (event->type() != NSEventTypeFlagsChanged) {
    characters = TextOf(event->characters());
    characters_ignoring_modifiers =
        TextOf(event->charactersIgnoringModifiers());
    is_a_repeat = event->isARepeat();
  }
  // Read in this order, after the texts; each read is a message to AppKit.
  const int64_t type = static_cast<int64_t>(event->type());
  const uint64_t modifier_flags = event->modifierFlags();
  const unsigned short key_code = event->keyCode();
  DispatchKeyEvent(type, modifier_flags, is_a_repeat, key_code, characters,
                   characters_ignoring_modifiers, input_method_active);
}

void KeyEventListener::DispatchKeyEvent(
    int64_t type,
    uint64_t modifier_flags,
    bool is_a_repeat,
    unsigned short key_code,
    const char* characters,
    const char* characters_ignoring_modifiers,
    bool input_method_active) {
  ForEachSubscription([&](const KeyEventCallback& callback) {
    callback(static_cast<int32_t>(type), modifier_flags, is_a_repeat,
             static_cast<int32_t>(key_code), characters,
             characters_ignoring_modifiers, input_method_active);
  });
}
