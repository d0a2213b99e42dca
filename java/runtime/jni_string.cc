#include "java/runtime/jni_string.h"

JniString::JniString(JNIEnv* env, const char* text)
    : env(env), str(text ? env->NewStringUTF(text) : nullptr) {}

JniString::JniString(JNIEnv* env, const std::string& text)
    : JniString(env, text.c_str()) {}

JniString::JniString(JNIEnv* env, jstring str) : env(env), str(str) {}

JniString::~JniString() {
  if (utf && env) {
    env->ReleaseStringUTFChars(str, utf);
  }
  utf = nullptr;
  env = nullptr;
}

const char* JniString::c_str() {
  if (!env || !str) {
    return nullptr;
  }
  // No JNI call may be made while an exception is pending, such as the
  // OutOfMemoryError of a fetch that failed: the fetch is tried again only
  // once the Java side has dealt with it.
  if (!utf && !env->ExceptionCheck()) {
    utf = env->GetStringUTFChars(str, /*isCopy=*/nullptr);
  }
  return utf;
}

std::string JniString::ToStdString() {
  const char* chars = c_str();
  if (!chars) {
    return std::string();
  }
  // Modified UTF-8 writes U+0000 as two bytes, so the terminator is the
  // end; asking the VM for the length would be a JNI call that an exception
  // left pending by the caller forbids.
  return std::string(chars);
}
