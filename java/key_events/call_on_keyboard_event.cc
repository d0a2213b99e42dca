#include "java/key_events/call_on_keyboard_event.h"

#include "java/runtime/scoped_local_ref.h"

bool DescribePendingException(JNIEnv* env) {
  if (!env->ExceptionCheck()) {
    return false;
  }
  env->ExceptionDescribe();
  env->ExceptionClear();
  return true;
}

void CallOnKeyboardEvent::operator()(jobject subscriber) const {
  if (!subscriber) {
    return;
  }
  ScopedLocalRef<jclass> object_class(env, env->GetObjectClass(subscriber));
  if (!object_class) {
    DescribePendingException(env);
    return;
  }
  // Looked up anew for each subscriber and event: nothing is cached.
  jmethodID method = env->GetMethodID(object_class.get(), method_name.c_str(),
                                      signature.c_str());
  if (!method) {
    env->ExceptionClear();
    return;
  }
  env->CallVoidMethod(
      subscriber, method, static_cast<jint>(type),
      static_cast<jlong>(modifier_flags),
      static_cast<jboolean>(is_a_repeat ? JNI_TRUE : JNI_FALSE),
      static_cast<jint>(key_code), characters, characters_ignoring_modifiers,
      static_cast<jboolean>(input_method_active ? JNI_TRUE : JNI_FALSE));
  DescribePendingException(env);
}
