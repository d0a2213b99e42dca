// Platform strings handed to Java through Java's own UTF-16.

#ifndef JAVA_MAC_PASTEBOARD_JAVA_STRING_OF_NS_STRING_H_
#define JAVA_MAC_PASTEBOARD_JAVA_STRING_OF_NS_STRING_H_

#include <jni.h>

class NSString;

// A new local Java string of exactly `string`'s UTF-16 code units (made
// with NewString), so that characters outside the Basic Multilingual Plane
// and even unpaired surrogates arrive as they are; null for a nil `string`,
// or when NewString fails (its exception left pending). Calls no JNI
// function while an exception is pending. Any thread attached to the VM.
jstring JavaStringOfNSString(JNIEnv* env, const NSString* string);

#endif  // JAVA_MAC_PASTEBOARD_JAVA_STRING_OF_NS_STRING_H_
