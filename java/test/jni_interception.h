// Test support: seeing, and changing, what native code asks of the Java VM.

#ifndef JAVA_TEST_JNI_INTERCEPTION_H_
#define JAVA_TEST_JNI_INTERCEPTION_H_

#include <jni.h>

#include <functional>

namespace java_testing {

// Replaces entries of one thread's JNI function table for the holder's
// scope, so that a test can count calls, make one fail or act in the middle
// of a native. The holder points the thread's environment at a copy of its
// table with `edit` applied (the JNIEnv's `functions` field, which is all a
// JNIEnv is to native code); entries that `edit` leaves alone stay the VM's
// own, and a replacement receives the real environment and forwards through
// Original(). At most one holder exists at a time, on the thread of `env`.
class ScopedJniInterception {
 public:
  ScopedJniInterception(JNIEnv* env,
                        const std::function<void(JNINativeInterface_&)>& edit);
  ScopedJniInterception(const ScopedJniInterception&) = delete;
  ScopedJniInterception& operator=(const ScopedJniInterception&) = delete;
  // Puts the thread's own table back.
  ~ScopedJniInterception();

  // The thread's own table, while a holder lives.
  static const JNINativeInterface_& Original();

 private:
  JNIEnv* const env_;
  const JNINativeInterface_* const original_;
  JNINativeInterface_ replaced_;
};

}  // namespace java_testing

#endif  // JAVA_TEST_JNI_INTERCEPTION_H_
