// Reading the java.util.List and java.lang.Integer arguments of the natives.
// Classes and method ids are looked up on every call and never cached.

#ifndef JAVA_TOOLKIT_LIBRARY_JAVA_LIST_H_
#define JAVA_TOOLKIT_LIBRARY_JAVA_LIST_H_

#include <jni.h>
#include <stdint.h>

#include <optional>
#include <vector>

#include "java/runtime/scoped_local_ref.h"

// The elements of `list`, in order, with size() and get(i); a null list is
// empty, a negative size is 0. Elements may be null. Nullopt when a lookup
// or a call into Java raised an exception: it stays pending, and no further
// JNI call is made.
std::optional<std::vector<ScopedLocalRef<jobject>>> ReadListElements(
    JNIEnv* env,
    jobject list);

// intValue() of each element, in order. Nullopt when an element is null or
// not a java.lang.Integer (nothing is raised), or when a lookup or a call
// raised an exception (left pending).
std::optional<std::vector<int32_t>> ReadIntegerValues(
    JNIEnv* env,
    const std::vector<ScopedLocalRef<jobject>>& elements);

#endif  // JAVA_TOOLKIT_LIBRARY_JAVA_LIST_H_
