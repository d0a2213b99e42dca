// The exported key-event functions of native/toolkit.h.

#include <string>

#include "native/key_events/key_event_listener.h"
#include "native/toolkit.h"

void add_event_listener(int64_t key,
                        const char* name,
                        KeyEventCallback callback) {
  // Outside the interface; refused rather than stored, since a null name
  // cannot be copied and a null callback would be called on every event.
  if (!name || !callback) {
    return;
  }
  KeyEventListenerRegistry* registry = KeyEventListenerRegistry::Get();
  const KeyEventListenerRegistry::ListenerFactory factory = [&key] {
    return std::make_unique<KeyEventListener>(key);
  };
  const std::string name_copy(name);
  registry->Add(key, factory, callback, name_copy);
}

void remove_event_listener(int64_t key, const char* name) {
  if (!name) {
    return;
  }
  KeyEventListenerRegistry* registry = KeyEventListenerRegistry::Get();
  const std::string name_copy(name);
  registry->Remove(name_copy, key);
}
