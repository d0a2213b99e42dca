// The call of a Java listener object's onKeyboardEvent.

#ifndef JAVA_KEY_EVENTS_CALL_ON_KEYBOARD_EVENT_H_
#define JAVA_KEY_EVENTS_CALL_ON_KEYBOARD_EVENT_H_

#include <jni.h>
#include <stdint.h>

#include <string>

// The method every listener object's class has, whatever the class.
inline constexpr char kOnKeyboardEventName[] = "onKeyboardEvent";
inline constexpr char kOnKeyboardEventSignature[] =
    "(IJZILjava/lang/String;Ljava/lang/String;Z)V";

// When a Java exception is pending, has the VM describe it on standard error
// (its stack trace) and clears it; true when there was one. On the worker
// there is no Java caller to leave it to, and the next JNI call must find
// none.
bool DescribePendingException(JNIEnv* env);

// Calls `method_name` with `signature` of one subscriber with the event's
// values; refers to the dispatch's arguments and lives only during it. A
// null subscriber, one whose class cannot be had, and one whose class has no
// such method are skipped (the failed lookup's error is cleared quietly: the
// object is simply no listener). What onKeyboardEvent throws is described
// and cleared, and the next subscriber is called. Every local reference made
// here is deleted before it returns.
struct CallOnKeyboardEvent {
  void operator()(jobject subscriber) const;

  const std::string& method_name;
  const std::string& signature;
  JNIEnv* env;
  uint64_t type;
  uint64_t modifier_flags;
  bool is_a_repeat;
  uint32_t key_code;
  jstring characters;
  jstring characters_ignoring_modifiers;
  bool input_method_active;
};

#endif  // JAVA_KEY_EVENTS_CALL_ON_KEYBOARD_EVENT_H_
