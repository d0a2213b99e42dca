// A Java string for the duration of one JNI entry point.

#ifndef JAVA_RUNTIME_JNI_STRING_H_
#define JAVA_RUNTIME_JNI_STRING_H_

#include <jni.h>

#include <string>

// Wraps a jstring, or makes one from text, and hands out its characters in
// JNI's modified UTF-8 (no conversion to standard UTF-8: a character outside
// the Basic Multilingual Plane is one three-byte sequence per surrogate half).
//
// A local object of one JNI entry point, used only on that entry point's
// thread with that call's `env`. The characters are fetched from the VM on
// first demand, at most once while the fetch succeeds, and released when the
// wrapper is destroyed. The wrapper never deletes the jstring, whoever made
// it: a string made from text is a local reference of the current native
// call, so Get() may be returned to Java after the wrapper is gone. No Java
// exception is cleared here; one that is pending only keeps the characters
// from being fetched.
class JniString {
 public:
  // Makes a Java string of `text` with NewStringUTF; the VM reads the bytes as
  // modified UTF-8. Null `text`, or a failed NewStringUTF (which leaves the
  // VM's exception pending), gives a wrapper of a null string.
  JniString(JNIEnv* env, const char* text);
  JniString(JNIEnv* env, const std::string& text);
  // Wraps `str` (null allowed) without making a new reference.
  JniString(JNIEnv* env, jstring str);

  JniString(const JniString&) = delete;
  JniString& operator=(const JniString&) = delete;

  ~JniString();

  // The wrapped reference, null for a null string.
  jstring Get() const { return str; }

  // The Java string's characters, NUL-terminated, valid until the wrapper is
  // destroyed; null for a null string, while a Java exception is pending, or
  // when the VM cannot give them (out of memory, which leaves its exception
  // pending). A later call, with no exception pending, tries again.
  const char* c_str();

  // The characters without the terminating NUL: as many bytes as
  // GetStringUTFLength reports, since modified UTF-8 holds no NUL byte, but
  // counted here, so that characters already fetched come back with no JNI
  // call even while an exception is pending. Empty for a null string or when
  // they cannot be fetched.
  std::string ToStdString();

 private:
  JNIEnv* env;
  jstring str;
  // Non-null only while `env` and `str` are.
  const char* utf = nullptr;
};

#endif  // JAVA_RUNTIME_JNI_STRING_H_
