// Deleting a Java global reference exactly once, on whichever thread lets go
// of it last.

#ifndef JAVA_RUNTIME_GLOBAL_REF_HOLDER_H_
#define JAVA_RUNTIME_GLOBAL_REF_HOLDER_H_

#include <jni.h>

// A task (JniTask) that deletes one global reference with the environment it
// is run with. Copies share the reference: run exactly one of them.
class DeleteGlobalRefTask {
 public:
  explicit DeleteGlobalRefTask(jobject ref) : ref_(ref) {}

  void operator()(JNIEnv* env) const { env->DeleteGlobalRef(ref_); }

 private:
  jobject ref_;
};

// Owns one global reference of `vm`; held through shared pointers. When the
// last owner lets go, the reference is deleted through RunWithEnv on that
// owner's thread (attaching it for the deletion when it is not attached;
// when no environment can be had the reference stays undeleted and
// RunWithEnv says so on standard output).
class GlobalRefHolder {
 public:
  GlobalRefHolder(JavaVM* vm, jobject ref) : vm_(vm), ref_(ref) {}
  GlobalRefHolder(const GlobalRefHolder&) = delete;
  GlobalRefHolder& operator=(const GlobalRefHolder&) = delete;
  ~GlobalRefHolder();

 private:
  JavaVM* const vm_;
  const jobject ref_;
};

#endif  // JAVA_RUNTIME_GLOBAL_REF_HOLDER_H_
