// The natives of the Java tests' TestDragPasteboard: the platform's drag
// pasteboard as the desktop fills it.

#include <jni.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "com_morvane_trellmoor_internal_TestDragPasteboard.h"
#include "platform/appkit/ns_pasteboard.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/foundation/ns_string.h"
#include "platform/foundation/ns_url.h"
#include "platform/testing/drag_pasteboard.h"

namespace {

std::u16string UnitsOf(JNIEnv* env, jstring str) {
  std::u16string units(env->GetStringLength(str), u'\0');
  env->GetStringRegion(str, 0, units.size(),
                       reinterpret_cast<jchar*>(units.data()));
  return units;
}

std::string Utf8Of(JNIEnv* env, jstring str) {
  const char* chars = env->GetStringUTFChars(str, nullptr);
  std::string text = chars ? chars : "";
  env->ReleaseStringUTFChars(str, chars);
  return text;
}

// Types and paths of the tests are ASCII, which modified UTF-8 leaves as
// it is.
NSString* TypeOf(JNIEnv* env, jstring type) {
  return NSString::stringWithUTF8String(Utf8Of(env, type).c_str());
}

}  // namespace

JNIEXPORT void JNICALL
Java_com_morvane_trellmoor_internal_TestDragPasteboard_clear(JNIEnv*, jclass) {
  platform_testing::ClearDragPasteboard();
}

JNIEXPORT void JNICALL
Java_com_morvane_trellmoor_internal_TestDragPasteboard_addString(JNIEnv* env,
                                                                 jclass,
                                                                 jstring type,
                                                                 jstring text) {
  ScopedAutoreleasePool pool;
  platform_testing::AddDragString(TypeOf(env, type), UnitsOf(env, text));
}

JNIEXPORT void JNICALL
Java_com_morvane_trellmoor_internal_TestDragPasteboard_addData(
    JNIEnv* env,
    jclass,
    jstring type,
    jbyteArray bytes) {
  ScopedAutoreleasePool pool;
  std::vector<uint8_t> data(env->GetArrayLength(bytes));
  env->GetByteArrayRegion(bytes, 0, data.size(),
                          reinterpret_cast<jbyte*>(data.data()));
  platform_testing::AddDragData(TypeOf(env, type), data);
}

JNIEXPORT void JNICALL
Java_com_morvane_trellmoor_internal_TestDragPasteboard_addAttributedString(
    JNIEnv* env,
    jclass,
    jstring text) {
  platform_testing::AddDragAttributedString(UnitsOf(env, text));
}

JNIEXPORT jboolean JNICALL
Java_com_morvane_trellmoor_internal_TestDragPasteboard_addFileReference(
    JNIEnv* env,
    jclass,
    jstring path) {
  return platform_testing::AddDragFileReference(Utf8Of(env, path));
}

JNIEXPORT jstring JNICALL
Java_com_morvane_trellmoor_internal_TestDragPasteboard_fileReferenceText(
    JNIEnv* env,
    jclass,
    jstring path) {
  ScopedAutoreleasePool pool;
  NSURL* url = NSURL::fileURLWithPath(
      NSString::stringWithUTF8String(Utf8Of(env, path).c_str()));
  NSURL* reference = url ? url->fileReferenceURL() : nullptr;
  return reference
             ? env->NewStringUTF(reference->absoluteString()->UTF8String())
             : nullptr;
}

JNIEXPORT jlong JNICALL
Java_com_morvane_trellmoor_internal_TestDragPasteboard_changeCount(JNIEnv*,
                                                                   jclass) {
  return platform_testing::DragPasteboard()->changeCount();
}
