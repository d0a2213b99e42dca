// libtoolkit_test_desktop.so: TestDesktop's natives of screens, the
// correction indicator and text input. Texts cross as UTF-16, so that what
// a test sees is exactly what the platform holds.

#include <jni.h>
#include <stdint.h>
#include <utf8.h>

#include <optional>
#include <string>
#include <vector>

#include "com_morvane_trellmoor_internal_TestDesktop.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/foundation/ns_string.h"
#include "platform/testing/correction_indicator.h"
#include "platform/testing/global_queue.h"
#include "platform/testing/screens.h"
#include "platform/testing/text_input.h"

namespace {

// Converts by code point, so a surrogate pair (two units) becomes four bytes. `str` must not be
// null and its surrogates must be paired: utf16to8 throws on a lone one.
std::string Utf8Of(JNIEnv* env, jstring str) {
  std::u16string units(env->GetStringLength(str), u'\0');
  env->GetStringRegion(str, 0, static_cast<jsize>(units.size()),
                       reinterpret_cast<jchar*>(units.data()));
  return utf8::utf16to8(units);
}

// Copies the units directly instead of going through UTF-8, so lone surrogates and zero units
// reach Java unchanged. The result is a local reference of the calling native.
jstring JavaStringOf(JNIEnv* env, const NSString* string) {
  std::u16string units(string->length(), u'\0');
  string->getCharacters(reinterpret_cast<unichar*>(units.data()),
                        NSMakeRange(0, units.size()));
  return env->NewString(reinterpret_cast<const jchar*>(units.data()),
                        static_cast<jsize>(units.size()));
}

}  // namespace

JNIEXPORT void JNICALL
Java_com_morvane_trellmoor_internal_TestDesktop_setScreens(
    JNIEnv* env,
    jclass,
    jlongArray numbers,
    jdoubleArray scales) {
  // The length of `numbers` decides the count. `scales` must be at least as long, or
  // GetDoubleArrayRegion leaves an ArrayIndexOutOfBoundsException pending.
  const jsize count = env->GetArrayLength(numbers);
  std::vector<jlong> ids(count);
  std::vector<jdouble> factors(count);
  env->GetLongArrayRegion(numbers, 0, count, ids.data());
  env->GetDoubleArrayRegion(scales, 0, count, factors.data());
  std::vector<platform_testing::ScreenDescription> screens;
  for (jsize i = 0; i < count; ++i) {
    // Screens stand side by side without gaps: the one at index 2 spans x from 2000 to 3000. All
    // share the height 800 and differ in number and scale.
    screens.push_back({static_cast<uint32_t>(ids[i]),
                       NSMakeRect(1000.0 * i, 0, 1000, 800), factors[i]});
  }
  platform_testing::SetScreens(screens);
}

JNIEXPORT jboolean JNICALL
Java_com_morvane_trellmoor_internal_TestDesktop_acceptCorrection(JNIEnv* env,
                                                                 jclass,
                                                                 jstring text) {
  // The temporary string lives to the end of the full expression, so the pointer holds for the
  // whole call.
  return platform_testing::AcceptCorrection(Utf8Of(env, text).c_str());
}

JNIEXPORT jboolean JNICALL
Java_com_morvane_trellmoor_internal_TestDesktop_waitForGlobalQueue(JNIEnv*,
                                                                   jclass) {
  return platform_testing::WaitForGlobalQueue();
}

JNIEXPORT jobjectArray JNICALL
Java_com_morvane_trellmoor_internal_TestDesktop_shownCorrectionTexts(
    JNIEnv* env,
    jclass) {
  ScopedAutoreleasePool pool;
  std::vector<platform_testing::CorrectionShowRequest> requests =
      platform_testing::CorrectionShowRequests();
  jclass string_class = env->FindClass("java/lang/String");
  // Nothing requested so far gives an empty array, not null; this also guards back() below, which
  // needs an element.
  if (requests.empty()) {
    return env->NewObjectArray(0, string_class, nullptr);
  }
  // Only the latest request is reported. Slot 0 takes the primary text and alternative i goes to
  // slot i + 1, so two alternatives make an array of three.
  const platform_testing::CorrectionShowRequest& last = requests.back();
  const NSUInteger count = last.alternatives->count();
  jobjectArray texts =
      env->NewObjectArray(static_cast<jsize>(count + 1), string_class, nullptr);
  env->SetObjectArrayElement(texts, 0, JavaStringOf(env, last.primary.get()));
  for (NSUInteger i = 0; i < count; ++i) {
    env->SetObjectArrayElement(
        texts, static_cast<jsize>(i + 1),
        JavaStringOf(
            env, static_cast<NSString*>(last.alternatives->objectAtIndex(i))));
  }
  return texts;
}

JNIEXPORT jlong JNICALL
Java_com_morvane_trellmoor_internal_TestDesktop_newTextInputView(
    JNIEnv* env,
    jclass,
    jstring marked_text) {
  platform_testing::MainThreadRef<NSView*> view =
      platform_testing::NewTextInputView(NSMakeRect(0, 0, 100, 20));
  // The marked text is set before Java gets the handle, so a test never sees the view without it.
  platform_testing::SetMarkedText(view->inputContext(),
                                  Utf8Of(env, marked_text));
  // release() gives up the holder's reference without dropping it. The caller now owns that
  // reference and ends it with releaseView.
  return reinterpret_cast<jlong>(view.release());
}

JNIEXPORT jstring JNICALL
Java_com_morvane_trellmoor_internal_TestDesktop_markedText(JNIEnv* env,
                                                           jclass,
                                                           jlong view) {
  // Needed for the autoreleased NSString below; JavaStringOf copies its units before the pool
  // drains.
  ScopedAutoreleasePool pool;
  const std::string text = platform_testing::MarkedText(
      reinterpret_cast<NSView*>(view)->inputContext());
  // The text comes back as UTF-8 and is widened through NSString. stringWithUTF8String reads up to
  // the first zero byte, so marked text is taken to contain none.
  return JavaStringOf(env, NSString::stringWithUTF8String(text.c_str()));
}
