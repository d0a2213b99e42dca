// ToolkitLibrary's accessibility natives: tokens go to Java as int[] and
// come in as List<Integer>; the announcement text is carried through Java's
// UTF-16.

#include <jni.h>
#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

#include "com_morvane_trellmoor_internal_ToolkitLibrary.h"
#include "java/runtime/jni_utf16.h"
#include "java/toolkit_library/accessibility_token.h"
#include "native/toolkit.h"

JNIEXPORT jintArray JNICALL
Java_com_morvane_trellmoor_internal_ToolkitLibrary_getAccessibilityNode(
    JNIEnv* env,
    jclass,
    jlong handle) {
  uint32_t length = 0;
  const uint8_t* bytes = get_accessibility_node(handle, &length);
  // A token longer than a Java array can hold is no token.
  if (!bytes || length > static_cast<uint32_t>(INT32_MAX)) {
    return nullptr;
  }
  return IntArrayOfToken(env, bytes, static_cast<int32_t>(length));
}

JNIEXPORT void JNICALL
Java_com_morvane_trellmoor_internal_ToolkitLibrary_addAccessibilityNode(
    JNIEnv* env,
    jclass,
    jlong ns_view,
    jobject token,
    jint pid) {
  std::optional<std::vector<int32_t>> values = TokenValuesOfList(env, token);
  if (!values) {
    return;
  }
  add_accessibility_node(values->empty() ? nullptr : values->data(),
                         static_cast<int32_t>(values->size()), pid,
                         reinterpret_cast<NSView*>(ns_view));
}

JNIEXPORT void JNICALL
Java_com_morvane_trellmoor_internal_ToolkitLibrary_removeAccessibilityNode(
    JNIEnv* env,
    jclass,
    jlong ns_view) {
  remove_accessibility_node(ns_view);
}

JNIEXPORT void JNICALL
Java_com_morvane_trellmoor_internal_ToolkitLibrary_activateAccessibilityNode(
    JNIEnv* env,
    jclass,
    jlong ns_view) {
  activate_accessibility_node(ns_view);
}

JNIEXPORT void JNICALL
Java_com_morvane_trellmoor_internal_ToolkitLibrary_deactivateAccessibilityNode(
    JNIEnv* env,
    jclass,
    jlong ns_view) {
  deactivate_accessibility_node(ns_view);
}

JNIEXPORT void JNICALL
Java_com_morvane_trellmoor_internal_ToolkitLibrary_postAccessibilityAnnouncement(
    JNIEnv* env,
    jclass,
    jlong ns_view,
    jstring text) {
  // A null text announces nothing; one that cannot be read leaves the VM's
  // exception pending.
  std::optional<std::string> utf8 = Utf8OfJavaString(env, text);
  if (!utf8) {
    return;
  }
  post_accessibility_announcement(reinterpret_cast<NSView*>(ns_view),
                                  utf8->c_str());
}
