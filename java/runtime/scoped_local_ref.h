// ScopedLocalRef: the single owner of one JNI local reference.

#ifndef JAVA_RUNTIME_SCOPED_LOCAL_REF_H_
#define JAVA_RUNTIME_SCOPED_LOCAL_REF_H_

#include <jni.h>

#include <utility>

// Deletes its local reference, with the environment it was made with, when
// destroyed or reset. There is no holder without an environment: a local
// reference belongs to one thread's environment, so the holder stays on that
// thread, inside the native frame that made the reference. Move-only. Null
// references are held as nothing.
template <typename T>
class ScopedLocalRef {
 public:
  ScopedLocalRef(JNIEnv* env, T ref) : env_(env), ref_(ref) {}
  ScopedLocalRef(ScopedLocalRef&& other) noexcept
      : env_(other.env_), ref_(other.release()) {}
  ScopedLocalRef& operator=(ScopedLocalRef&& other) noexcept {
    if (this != &other) {
      reset(other.release());
      env_ = other.env_;
    }
    return *this;
  }
  ScopedLocalRef(const ScopedLocalRef&) = delete;
  ScopedLocalRef& operator=(const ScopedLocalRef&) = delete;
  ~ScopedLocalRef() { reset(); }

  T get() const { return ref_; }
  explicit operator bool() const { return ref_ != nullptr; }

  // Deletes the held reference, if any, and holds `ref`, a local reference
  // of the same environment.
  void reset(T ref = nullptr) {
    T old = std::exchange(ref_, ref);
    if (old) {
      env_->DeleteLocalRef(old);
    }
  }

  // Gives the reference up undeleted, for a native to return to Java.
  [[nodiscard]] T release() { return std::exchange(ref_, nullptr); }

 private:
  JNIEnv* env_;
  T ref_;
};

#endif  // JAVA_RUNTIME_SCOPED_LOCAL_REF_H_
