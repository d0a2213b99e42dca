// Accessibility tokens between Java and the library: out of it a Java int[]
// with one element (0 to 255) per byte, into it a java.util.List of
// java.lang.Integer.

#ifndef JAVA_TOOLKIT_LIBRARY_ACCESSIBILITY_TOKEN_H_
#define JAVA_TOOLKIT_LIBRARY_ACCESSIBILITY_TOKEN_H_

#include <jni.h>
#include <stdint.h>

#include <optional>
#include <vector>

// A new local int[] of `length` elements, element i being bytes[i] widened
// without sign, written with one region call. Null for null bytes, or when
// the array cannot be made (the VM's exception stays pending).
jintArray IntArrayOfToken(JNIEnv* env, const uint8_t* bytes, int32_t length);

// The intValue of each element of `token`, in order (a null list is
// empty). Nullopt when an element is null or not an Integer, or when Java
// raised an exception (left pending).
std::optional<std::vector<int32_t>> TokenValuesOfList(JNIEnv* env,
                                                      jobject token);

#endif  // JAVA_TOOLKIT_LIBRARY_ACCESSIBILITY_TOKEN_H_
