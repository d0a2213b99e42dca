#include "java/key_events/key_event_task.h"

#include <string>

#include "java/key_events/call_on_keyboard_event.h"
#include "java/key_events/java_key_event_listener.h"
#include "java/runtime/scoped_local_ref.h"

namespace {

// A string of `length` code units, or "" without characters. Null when the
// VM cannot make it; its exception is then described and cleared, so the
// subscribers can still be called.
ScopedLocalRef<jstring> NewKeyText(JNIEnv* env,
                                   bool has_characters,
                                   const jchar* units,
                                   int32_t length) {
  ScopedLocalRef<jstring> text(env, has_characters
                                        ? env->NewString(units, length)
                                        : env->NewStringUTF(""));
  DescribePendingException(env);
  return text;
}

}  // namespace

void KeyEventTask::operator()(JNIEnv* env) const {
  static const std::string method_name = kOnKeyboardEventName;
  static const std::string signature = kOnKeyboardEventSignature;
  // Made once per event, shared by all subscribers, and deleted after the
  // delivery: the worker's thread has no native frame to drop them.
  ScopedLocalRef<jstring> chars =
      NewKeyText(env, has_characters, characters.get(), characters_length);
  ScopedLocalRef<jstring> chars_ignoring =
      NewKeyText(env, has_characters, characters_ignoring_modifiers.get(),
                 characters_ignoring_modifiers_length);
  listener->DispatchKeyEvent(method_name, signature, env, type, modifier_flags,
                             is_a_repeat, key_code, chars.get(),
                             chars_ignoring.get(), input_method_active);
}
