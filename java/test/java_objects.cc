/*
 * Builds Java strings and lists with plain JNI calls on the caller's environment, reporting a
 * pending exception as a gtest failure.
 */
#include "java/test/java_objects.h"

#include "gtest/gtest.h"

namespace java_testing {

jstring NewJavaString(JNIEnv* env, const std::u16string& units) {
  // The length goes along explicitly, so a zero unit inside the text does not end it.
  return env->NewString(reinterpret_cast<const jchar*>(units.data()),
                        static_cast<jsize>(units.size()));
}

jobject NewList(JNIEnv* env, const std::vector<jobject>& elements) {
  jclass list_class = env->FindClass("java/util/ArrayList");
  jobject list =
      env->NewObject(list_class, env->GetMethodID(list_class, "<init>", "()V"));
  EXPECT_FALSE(env->ExceptionCheck());
  jmethodID add = env->GetMethodID(list_class, "add", "(Ljava/lang/Object;)Z");
  for (jobject element : elements) {
    env->CallBooleanMethod(list, add, element);
    EXPECT_FALSE(env->ExceptionCheck());
  }
  return list;
}

}  // namespace java_testing
