/*
 * Copies the function table, edits the copy, then points the environment at it, keeping the old
 * table in a global for replacement functions to forward to.
 */
#include "java/test/jni_interception.h"

namespace java_testing {

namespace {

const JNINativeInterface_* g_original = nullptr;

}  // namespace

ScopedJniInterception::ScopedJniInterception(
    JNIEnv* env,
    const std::function<void(JNINativeInterface_&)>& edit)
    : env_(env), original_(env->functions), replaced_(*env->functions) {
  edit(replaced_);
  // Set before the swap, so that the first replaced call can already forward.
  g_original = original_;
  env_->functions = &replaced_;
}

ScopedJniInterception::~ScopedJniInterception() {
  env_->functions = original_;
  g_original = nullptr;
}

const JNINativeInterface_& ScopedJniInterception::Original() {
  return *g_original;
}

}  // namespace java_testing
