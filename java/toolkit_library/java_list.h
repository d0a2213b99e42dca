// Reading the java.util.List arguments of the natives. Classes and method
// ids are looked up on every call and never cached.

#ifndef JAVA_TOOLKIT_LIBRARY_JAVA_LIST_H_
#define JAVA_TOOLKIT_LIBRARY_JAVA_LIST_H_

#include <jni.h>
#include <stdint.h>

#include <functional>
#include <optional>
#include <vector>

// Calls `visit` with each element of `list` in order, through size() and
// get(i); an element (null allowed) is a local reference deleted after its
// visit, so a list of any length holds one at a time. A null list has no
// elements, a negative size is 0. True when every element was visited;
// false when `visit` returned false, or a lookup or a call into Java raised
// an exception, which stays pending (no JNI call is made after it).
bool VisitListElements(JNIEnv* env,
                       jobject list,
                       const std::function<bool(jobject element)>& visit);

// intValue() of each element of the List<Integer> `list`, in order (a null
// list is empty). Nullopt when an element is null or not a
// java.lang.Integer (nothing is raised), or when a lookup or a call raised
// an exception (left pending).
std::optional<std::vector<int32_t>> ReadIntegerList(JNIEnv* env, jobject list);

#endif  // JAVA_TOOLKIT_LIBRARY_JAVA_LIST_H_
