// ToolkitLibrary's natives of the process: its id and what its code-signing
// entitlements grant.

#include <jni.h>
#include <unistd.h>

#include "com_morvane_trellmoor_internal_ToolkitLibrary.h"
#include "java/runtime/jni_string.h"
#include "native/toolkit.h"

JNIEXPORT jlong JNICALL
Java_com_morvane_trellmoor_internal_ToolkitLibrary_getCurrentProcessId(
    JNIEnv* env,
    jclass) {
  return static_cast<jlong>(getpid());
}

JNIEXPORT jstring JNICALL
Java_com_morvane_trellmoor_internal_ToolkitLibrary_getApplicationGroups(
    JNIEnv* env,
    jclass) {
  NativeString groups = get_application_groups();
  if (!groups.data || groups.length == 0) {
    free_string(&groups);
    return JniString(env, "").Get();
  }
  jstring result = JniString(env, groups.data).Get();
  free_string(&groups);
  return result;
}

JNIEXPORT jboolean JNICALL
Java_com_morvane_trellmoor_internal_ToolkitLibrary_isInAppleSandbox(JNIEnv* env,
                                                                    jclass) {
  return is_in_apple_sandbox() ? JNI_TRUE : JNI_FALSE;
}
