// The UTF-16 units of a Java string, held from GetStringChars to
// ReleaseStringChars, for texts that must cross unchanged.

#ifndef JAVA_RUNTIME_SCOPED_STRING_CHARS_H_
#define JAVA_RUNTIME_SCOPED_STRING_CHARS_H_

#include <jni.h>

class ScopedStringChars {
 public:
  // A null `str` or a failed fetch holds nothing: chars() is null, and the
  // VM's exception (if any) stays pending.
  ScopedStringChars(JNIEnv* env, jstring str)
      : env_(env),
        str_(str),
        chars_(str ? env->GetStringChars(str, nullptr) : nullptr),
        length_(chars_ ? env->GetStringLength(str) : 0) {}
  ScopedStringChars(const ScopedStringChars&) = delete;
  ScopedStringChars& operator=(const ScopedStringChars&) = delete;
  ~ScopedStringChars() {
    if (chars_) {
      env_->ReleaseStringChars(str_, chars_);
    }
  }

  const jchar* chars() const { return chars_; }
  jsize length() const { return length_; }

 private:
  JNIEnv* const env_;
  const jstring str_;
  const jchar* const chars_;
  const jsize length_;
};

#endif  // JAVA_RUNTIME_SCOPED_STRING_CHARS_H_
