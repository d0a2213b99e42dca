// One key event on its way from the AppKit main thread to a Java listener's
// worker.

#ifndef JAVA_KEY_EVENTS_KEY_EVENT_TASK_H_
#define JAVA_KEY_EVENTS_KEY_EVENT_TASK_H_

#include <jni.h>
#include <stdint.h>

#include <memory>

class JavaKeyEventListener;

// A JniTask made completely on the main thread and only read on the worker.
// Copies share the text arrays and the listener reference; whichever thread
// destroys the last copy frees them, and, when `listener_ref` was the
// listener's last strong reference, destroys the listener there.
struct KeyEventTask {
  // Makes the two Java strings once and calls onKeyboardEvent of every
  // subscribed object through `listener`.
  void operator()(JNIEnv* env) const;

  JavaKeyEventListener* listener;
  // Keeps `listener` alive until the task is destroyed.
  std::shared_ptr<JavaKeyEventListener> listener_ref;
  // 10 key down, 11 key up, 12 modifier change.
  uint64_t type;
  // UTF-16 copies of the event's texts; none for type 12.
  std::shared_ptr<jchar[]> characters;
  int32_t characters_length;
  std::shared_ptr<jchar[]> characters_ignoring_modifiers;
  int32_t characters_ignoring_modifiers_length;
  uint64_t modifier_flags;
  bool is_a_repeat;
  // A 16-bit key code widened without sign.
  uint32_t key_code;
  // False for type 12: both strings are then "".
  bool has_characters;
  bool input_method_active;
};

#endif  // JAVA_KEY_EVENTS_KEY_EVENT_TASK_H_
