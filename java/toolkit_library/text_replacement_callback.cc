#include "java/toolkit_library/text_replacement_callback.h"

#include "java/runtime/jni_utf16.h"
#include "java/runtime/scoped_local_ref.h"

void TextReplacementCallback::operator()(const char* text) const {
  JavaVMAttachArgs arguments{JNI_VERSION_1_6, nullptr, nullptr};
  JNIEnv* env = nullptr;
  if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), &arguments) !=
          JNI_OK ||
      !env) {
    return;
  }
  {
    ScopedLocalRef<jclass> callback_class(env, env->GetObjectClass(callback));
    ScopedLocalRef<jstring> accepted(env, NewJavaStringOfUtf8(env, text));
    if (accepted) {
      jmethodID accept = env->GetMethodID(callback_class.get(), "accept",
                                          "(Ljava/lang/Object;)V");
      if (accept) {
        env->CallVoidMethod(callback, accept, accepted.get());
      }
    }
    // NoSuchMethodError, an allocation failure, or what accept threw.
    env->ExceptionClear();
  }
  env->DeleteGlobalRef(callback);
  vm->DetachCurrentThread();
}
