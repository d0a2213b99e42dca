/*
 * Creates the process's VM lazily inside one function-local static, which both accessors and the
 * thread holder read, so whichever is used first decides the creating thread.
 */
#include "java/test/embedded_java_vm.h"

namespace java_testing {

namespace {

struct EmbeddedVm {
  JavaVM* vm = nullptr;
  JNIEnv* env = nullptr;
};

EmbeddedVm& Vm() {
  static EmbeddedVm embedded = [] {
    EmbeddedVm made;
    // The VM is never destroyed, so a performance-data file of its own
    // would be left in the temporary directory.
    JavaVMOption options[] = {{const_cast<char*>("-Xcheck:jni"), nullptr},
                              {const_cast<char*>("-XX:-UsePerfData"), nullptr}};
    JavaVMInitArgs arguments{};
    arguments.version = JNI_VERSION_1_8;
    arguments.nOptions = 2;
    arguments.options = options;
    // An option the VM does not know makes creation fail instead of being dropped.
    arguments.ignoreUnrecognized = JNI_FALSE;
    if (JNI_CreateJavaVM(&made.vm, reinterpret_cast<void**>(&made.env),
                         &arguments) != JNI_OK) {
      // Clears both pointers together; the static keeps this result, so later calls return null
      // without trying again.
      made = EmbeddedVm();
    }
    return made;
  }();
  return embedded;
}

}  // namespace

JavaVM* EmbeddedJavaVm() {
  return Vm().vm;
}

JNIEnv* EmbeddedJavaEnv() {
  return Vm().env;
}

ScopedAttachedThread::ScopedAttachedThread() {
  JavaVM* vm = EmbeddedJavaVm();
  if (vm && vm->AttachCurrentThread(reinterpret_cast<void**>(&env_), nullptr) !=
                JNI_OK) {
    env_ = nullptr;
  }
}

ScopedAttachedThread::~ScopedAttachedThread() {
  // A null env_ means that nothing was attached here, so there is nothing to detach.
  if (env_) {
    EmbeddedJavaVm()->DetachCurrentThread();
  }
}

}  // namespace java_testing
