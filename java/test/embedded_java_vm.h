// Test support: the one Java VM of a C++ test process.

#ifndef JAVA_TEST_EMBEDDED_JAVA_VM_H_
#define JAVA_TEST_EMBEDDED_JAVA_VM_H_

#include <jni.h>

namespace java_testing {

// The process's Java VM, created with -Xcheck:jni and without a
// performance-data file by the first call on the thread that makes it (which
// stays attached); null when it cannot be created. A process can create one VM
// only, so it is never destroyed; each test runs in a process of its own
// anyway.
JavaVM* EmbeddedJavaVm();

// The environment of the thread that created the VM (the first caller).
JNIEnv* EmbeddedJavaEnv();

// Attaches the calling native thread to the VM for the holder's scope.
class ScopedAttachedThread {
 public:
  ScopedAttachedThread();
  ScopedAttachedThread(const ScopedAttachedThread&) = delete;
  ScopedAttachedThread& operator=(const ScopedAttachedThread&) = delete;
  ~ScopedAttachedThread();

  // Null when the attach failed.
  JNIEnv* env() const { return env_; }

 private:
  JNIEnv* env_ = nullptr;
};

}  // namespace java_testing

#endif  // JAVA_TEST_EMBEDDED_JAVA_VM_H_
