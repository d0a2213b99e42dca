// ToolkitLibrary's display natives: display ids go to Java as decimal text
// and come back as it.

#include <jni.h>
#include <stdint.h>

#include <charconv>
#include <optional>
#include <string>

#include "com_morvane_trellmoor_internal_ToolkitLibrary.h"
#include "java/runtime/jni_string.h"
#include "native/toolkit.h"

namespace {

jstring DisplayIdText(JNIEnv* env, uint32_t display_id) {
  return JniString(env, std::to_string(display_id)).Get();
}

// The display id whose decimal digits `text` is (leading zeros allowed);
// nullopt for anything else: no digits, a sign, other characters, or a
// number above 32 bits.
std::optional<uint32_t> ParseDisplayId(const std::string& text) {
  uint32_t display_id = 0;
  const char* end = text.data() + text.size();
  if (text.empty() || text.front() < '0' || text.front() > '9') {
    return std::nullopt;
  }
  auto [stop, error] = std::from_chars(text.data(), end, display_id, 10);
  if (error != std::errc() || stop != end) {
    return std::nullopt;
  }
  return display_id;
}

}  // namespace

JNIEXPORT jstring JNICALL
Java_com_morvane_trellmoor_internal_ToolkitLibrary_getPrimaryDisplayId(
    JNIEnv* env,
    jclass) {
  return DisplayIdText(env, get_primary_display_id());
}

JNIEXPORT jstring JNICALL
Java_com_morvane_trellmoor_internal_ToolkitLibrary_getDisplayIdForWindow(
    JNIEnv* env,
    jclass,
    jlong ns_view) {
  return DisplayIdText(
      env, get_display_id_for_window(reinterpret_cast<NSView*>(ns_view)));
}

JNIEXPORT jstring JNICALL
Java_com_morvane_trellmoor_internal_ToolkitLibrary_getDisplayIdForWindowAndScale(
    JNIEnv* env,
    jclass,
    jlong ns_view,
    jdouble /*scale*/) {
  return DisplayIdText(
      env, get_display_id_for_window(reinterpret_cast<NSView*>(ns_view)));
}

JNIEXPORT jdouble JNICALL
Java_com_morvane_trellmoor_internal_ToolkitLibrary_getScaleFactorForDisplay(
    JNIEnv* env,
    jclass,
    jstring display_id) {
  std::optional<uint32_t> parsed =
      ParseDisplayId(JniString(env, display_id).ToStdString());
  // A text that names no display answers as an id that no screen has: with
  // the main screen's factor.
  return get_scale_factor_for_display(parsed ? *parsed
                                             : get_primary_display_id());
}
