// User-visible text between Java and the platform, carried through Java's
// own UTF-16 so that every character arrives unchanged, those outside the
// Basic Multilingual Plane included (JNI's modified UTF-8 writes each of
// them as two surrogate sequences, which the platform's UTF-8 readers
// refuse).

#ifndef JAVA_RUNTIME_JNI_UTF16_H_
#define JAVA_RUNTIME_JNI_UTF16_H_

#include <jni.h>

#include <optional>
#include <string>

// The standard UTF-8 of `str`'s characters; an unpaired surrogate becomes
// U+FFFD. Nullopt for a null `str`, or when the VM raised an exception
// (left pending). Makes no JNI call while an exception is pending.
std::optional<std::string> Utf8OfJavaString(JNIEnv* env, jstring str);

// A new local Java string of the UTF-8 `text` (null is ""), made from its
// UTF-16 units with NewString; each invalid byte sequence becomes U+FFFD.
// Null when NewString fails, with the VM's exception pending.
jstring NewJavaStringOfUtf8(JNIEnv* env, const char* text);

#endif  // JAVA_RUNTIME_JNI_UTF16_H_
