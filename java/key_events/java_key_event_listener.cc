#include "java/key_events/java_key_event_listener.h"

#include <utility>

#include "java/key_events/call_on_keyboard_event.h"
#include "java/key_events/key_event_task.h"

namespace {

// A shared UTF-16 copy of `text`, and its length in code units.
std::shared_ptr<jchar[]> CopyCharacters(NSString* text, int32_t* length) {
  *length = text ? static_cast<int32_t>(text->length()) : 0;
  auto units = std::make_shared<jchar[]>(*length);
  if (*length > 0) {
    text->getCharacters(reinterpret_cast<unichar*>(units.get()));
  }
  return units;
}

}  // namespace

JavaKeyEventListener::JavaKeyEventListener(JNIEnv* env, int64_t key)
    : JavaEventListener(env, key) {}

JavaKeyEventListener::~JavaKeyEventListener() {
  // The monitor goes first (it stops), then the runner with the base part.
  std::unique_ptr<KeyEventMonitor> taken = std::move(monitor);
  taken.reset();
}

bool JavaKeyEventListener::Start() {
  if (runner.state() == JniTaskRunner::State::kFinished) {
    return false;
  }
  // The monitor holds only a weak reference: it must not keep the listener
  // alive, and it may outlive it until its removal runs on the main thread.
  std::weak_ptr<EventListener<jobject>> weak = weak_this();
  auto created = std::make_unique<KeyEventMonitor>(
      [weak](NSEvent* event, bool input_method_active) {
        std::shared_ptr<EventListener<jobject>> strong = weak.lock();
        if (strong) {
          static_cast<JavaKeyEventListener*>(strong.get())
              ->OnKeyEvent(event, input_method_active);
        }
      });
  KeyEventMonitor* started = created.get();
  // An older monitor is destroyed (and so stopped) after the new one is
  // stored and before it is started.
  std::swap(monitor, created);
  created.reset();
  started->Start();
  return true;
}

void JavaKeyEventListener::Stop() {
  JavaEventListener::Stop();
  if (monitor) {
    monitor->Stop();
  }
}

void JavaKeyEventListener::OnKeyEvent(NSEvent* event,
                                      bool input_method_active) {
  const uint64_t type = event->type();
  const uint64_t modifier_flags = event->modifierFlags();
  const bool has_characters = type != NSEventTypeFlagsChanged;
  std::shared_ptr<jchar[]> characters;
  std::shared_ptr<jchar[]> characters_ignoring_modifiers;
  int32_t characters_length = 0;
  int32_t characters_ignoring_modifiers_length = 0;
  bool is_a_repeat = false;
  if (has_characters) {
    characters_ignoring_modifiers =
        CopyCharacters(event->charactersIgnoringModifiers(),
                       &characters_ignoring_modifiers_length);
    characters = CopyCharacters(event->characters(), &characters_length);
    is_a_repeat = event->isARepeat();
  }
  const uint32_t key_code = static_cast<uint16_t>(event->keyCode());
  // The monitor's callback holds a strong reference during this call.
  auto self =
      std::static_pointer_cast<JavaKeyEventListener>(weak_this().lock());
  // A refused task (the runner has stopped) is destroyed here, freeing its
  // arrays; that event reaches no Java object.
  runner.Post(
      KeyEventTask{this, std::move(self), type, std::move(characters),
                   characters_length, std::move(characters_ignoring_modifiers),
                   characters_ignoring_modifiers_length, modifier_flags,
                   is_a_repeat, key_code, has_characters, input_method_active});
}

void JavaKeyEventListener::DispatchKeyEvent(
    const std::string& method_name,
    const std::string& signature,
    JNIEnv* env,
    uint64_t type,
    uint64_t modifier_flags,
    bool is_a_repeat,
    uint32_t key_code,
    jstring characters,
    jstring characters_ignoring_modifiers,
    bool input_method_active) {
  ForEachSubscription(CallOnKeyboardEvent{
      method_name, signature, env, type, modifier_flags, is_a_repeat, key_code,
      characters, characters_ignoring_modifiers, input_method_active});
}
