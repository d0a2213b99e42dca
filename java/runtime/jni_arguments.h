// Conversions of Java argument values that every native makes the same way.

#ifndef JAVA_RUNTIME_JNI_ARGUMENTS_H_
#define JAVA_RUNTIME_JNI_ARGUMENTS_H_

#include <jni.h>
#include <stdint.h>

// Any non-zero jboolean is true: native callers may pass values other than
// JNI_TRUE.
inline bool ToBool(jboolean value) {
  return value != JNI_FALSE;
}

// A Java int carrying an unsigned 32-bit value (a Core Animation context
// id): the same 32 bits, so -1 is 2^32 - 1.
inline uint32_t ToUnsigned32(jint value) {
  return static_cast<uint32_t>(value);
}

#endif  // JAVA_RUNTIME_JNI_ARGUMENTS_H_
