// libtoolkit_test_desktop.so: the natives of TestDesktop for the keyboard:
// the user's key presses and the application's installed local monitors.

#include <jni.h>

#include <string>
#include <vector>

#include "com_morvane_trellmoor_internal_TestDesktop.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/testing/key_presses.h"

namespace {

// UTF-8 text: the array's bytes.
std::string TextOf(JNIEnv* env, jbyteArray array) {
  // The Java array has no terminator; std::string adds the one that c_str() needs later.
  std::string text(env->GetArrayLength(array), '\0');
  env->GetByteArrayRegion(array, 0, text.size(),
                          reinterpret_cast<jbyte*>(text.data()));
  return text;
}

}  // namespace

JNIEXPORT void JNICALL
Java_com_morvane_trellmoor_internal_TestDesktop_postKeyEvent(
    JNIEnv* env,
    jclass,
    jint type,
    jlong modifier_flags,
    jint key_code,
    jbyteArray characters,
    jbyteArray characters_ignoring_modifiers,
    jboolean is_a_repeat) {
  // These two strings must stay alive until NewKeyEvent returns, because `fields` holds only
  // pointers into them.
  const std::string chars = TextOf(env, characters);
  const std::string ignoring = TextOf(env, characters_ignoring_modifiers);
  platform_testing::KeyEventFields fields;
  fields.type = static_cast<NSEventType>(type);
  fields.modifier_flags = static_cast<NSEventModifierFlags>(modifier_flags);
  // Keeps the low 16 bits: 65537 would become key code 1, so callers stay within 0 to 65535.
  fields.key_code = static_cast<unsigned short>(key_code);
  fields.characters = chars.c_str();
  fields.characters_ignoring_modifiers = ignoring.c_str();
  fields.is_a_repeat = is_a_repeat;
  // Declared before `event`, so the event's own reference is dropped first and the pool drains
  // last, taking whatever was autoreleased while the event was made and posted.
  ScopedAutoreleasePool pool;
  ScopedTypeRef<NSEvent*> event = platform_testing::NewKeyEvent(fields);
  platform_testing::PostKeyEvent(event.get());
}

JNIEXPORT jint JNICALL
Java_com_morvane_trellmoor_internal_TestDesktop_installedEventMonitorCount(
    JNIEnv* env,
    jclass) {
  // Counts the monitors installed at the moment of the call; a test compares counts taken before
  // and after to see a change.
  return static_cast<jint>(platform_testing::InstalledEventMonitors().size());
}

JNIEXPORT jlong JNICALL
Java_com_morvane_trellmoor_internal_TestDesktop_keyEventMisuses(JNIEnv* env,
                                                                jclass) {
  return static_cast<jlong>(platform_testing::KeyEventMisuses());
}
