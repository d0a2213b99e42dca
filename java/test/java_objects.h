// Test support: Java objects that C++ tests hand to natives, made through
// an embedded VM's JNIEnv. Local references of the calling frame.

#ifndef JAVA_TEST_JAVA_OBJECTS_H_
#define JAVA_TEST_JAVA_OBJECTS_H_

#include <jni.h>

#include <string>
#include <vector>

namespace java_testing {

// A java.lang.String of exactly these UTF-16 units (lone surrogates too).
jstring NewJavaString(JNIEnv* env, const std::u16string& units);

// A java.util.ArrayList of `elements`, in order; each step is expected to
// raise no Java exception.
jobject NewList(JNIEnv* env, const std::vector<jobject>& elements);

}  // namespace java_testing

#endif  // JAVA_TEST_JAVA_OBJECTS_H_
