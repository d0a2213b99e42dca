#include "java/key_events/java_key_event_listener.h"

#include <utility>

#include "java/key_events/call_on_keyboard_event.h"
#include "java/key_events/key_event_task.h"

namespace {

// The UTF-16 code units of an event's two texts, in one allocation that
// both arrays share.
struct CopiedTexts {
  std::shared_ptr<jchar[]> characters;
  int32_t characters_length = 0;
  std::shared_ptr<jchar[]> characters_ignoring_modifiers;
  int32_t characters_ignoring_modifiers_length = 0;
};

int32_t LengthOf(NSString* text) {
  return text ? static_cast<int32_t>(text->length()) : 0;
}

CopiedTexts CopyTexts(NSString* characters,
                      NSString* characters_ignoring_modifiers) {
  CopiedTexts copied;
  copied.characters_length = LengthOf(characters);
  copied.characters_ignoring_modifiers_length =
      LengthOf(characters_ignoring_modifiers);
  auto block = std::make_shared<jchar[]>(
      copied.characters_length + copied.characters_ignoring_modifiers_length);
  if (copied.characters_length > 0) {
    characters->getCharacters(reinterpret_cast<unichar*>(block.get()));
  }
  if (copied.characters_ignoring_modifiers_length > 0) {
    characters_ignoring_modifiers->getCharacters(
        reinterpret_cast<unichar*>(block.get() + copied.characters_length));
  }
  copied.characters_ignoring_modifiers =
      std::shared_ptr<jchar[]>(block, block.get() + copied.characters_length);
  copied.characters = std::move(block);
  return copied;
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
  CopiedTexts texts;
  bool is_a_repeat = false;
  if (has_characters) {
    texts =
        CopyTexts(event->characters(), event->charactersIgnoringModifiers());
    is_a_repeat = event->isARepeat();
  }
  const uint32_t key_code = static_cast<uint16_t>(event->keyCode());
  // The monitor's callback holds a strong reference during this call.
  auto self =
      std::static_pointer_cast<JavaKeyEventListener>(weak_this().lock());
  // A refused task (the runner has stopped) is destroyed here, freeing its
  // arrays; that event reaches no Java object.
  runner.Post(KeyEventTask{
      this, std::move(self), type, std::move(texts.characters),
      texts.characters_length, std::move(texts.characters_ignoring_modifiers),
      texts.characters_ignoring_modifiers_length, modifier_flags, is_a_repeat,
      key_code, has_characters, input_method_active});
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
