#include "java/toolkit_library/accessibility_token.h"

#include "java/toolkit_library/java_list.h"

jintArray IntArrayOfToken(JNIEnv* env, const uint8_t* bytes, int32_t length) {
  if (!bytes || length < 0) {
    return nullptr;
  }
  jintArray array = env->NewIntArray(length);
  if (!array) {
    return nullptr;
  }
  if (length > 0) {
    const std::vector<jint> ints(bytes, bytes + length);
    env->SetIntArrayRegion(array, 0, length, ints.data());
  }
  return array;
}

std::optional<std::vector<int32_t>> TokenValuesOfList(JNIEnv* env,
                                                      jobject token) {
  return ReadIntegerList(env, token);
}
