// ToolkitLibrary's text-input natives: the text-replacement menu, whose
// answer comes back to Java later on another thread, and the end of an
// input-method composition, which runs on the main thread.

#include <jni.h>
#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

#include "com_morvane_trellmoor_internal_ToolkitLibrary.h"
#include "java/runtime/jni_utf16.h"
#include "java/runtime/scoped_local_ref.h"
#include "java/toolkit_library/java_list.h"
#include "java/toolkit_library/text_replacement_callback.h"
#include "native/toolkit.h"
#include "platform/appkit/ns_text_input_context.h"
#include "platform/appkit/ns_view.h"
#include "platform/dispatch/dispatch.h"

namespace {

// The UTF-8 of each alternative; nullopt for an element that is null or not
// a String, which the indicator leaves out. Nullopt as a whole when Java
// raised an exception (left pending).
std::optional<std::vector<std::optional<std::string>>> AlternativeTexts(
    JNIEnv* env,
    jobject list) {
  std::vector<std::optional<std::string>> texts;
  if (!list) {
    return texts;
  }
  ScopedLocalRef<jclass> string_class(env, env->FindClass("java/lang/String"));
  if (!string_class) {
    return std::nullopt;
  }
  const bool read = VisitListElements(env, list, [&](jobject element) {
    if (!element || !env->IsInstanceOf(element, string_class.get())) {
      texts.emplace_back();
      return true;
    }
    std::optional<std::string> text =
        Utf8OfJavaString(env, static_cast<jstring>(element));
    if (!text) {
      return false;
    }
    texts.push_back(std::move(text));
    return true;
  });
  if (!read) {
    return std::nullopt;
  }
  return texts;
}

}  // namespace

JNIEXPORT void JNICALL
Java_com_morvane_trellmoor_internal_ToolkitLibrary_showTextReplacementMenu(
    JNIEnv* env,
    jclass,
    jlong ns_view,
    jint x,
    jint y,
    jint width,
    jint height,
    jstring primary,
    jobject alternatives,
    jobject callback) {
  // Without a callback no one would hear the answer.
  if (!callback) {
    return;
  }
  std::optional<std::vector<std::optional<std::string>>> texts =
      AlternativeTexts(env, alternatives);
  if (!texts) {
    return;
  }
  std::optional<std::string> primary_text =
      primary ? Utf8OfJavaString(env, primary) : std::string();
  if (!primary_text) {
    return;
  }
  std::vector<const char*> alternative_texts;
  for (const std::optional<std::string>& text : *texts) {
    alternative_texts.push_back(text ? text->c_str() : nullptr);
  }
  jobject global = env->NewGlobalRef(callback);
  JavaVM* vm = nullptr;
  if (!global || env->GetJavaVM(&vm) != JNI_OK) {
    if (global) {
      env->DeleteGlobalRef(global);
    }
    return;
  }
  show_text_completion_menu(
      reinterpret_cast<NSView*>(ns_view), x, y, width, height,
      primary_text->c_str(),
      alternative_texts.empty() ? nullptr : alternative_texts.data(),
      static_cast<int32_t>(alternative_texts.size()),
      TextCompletionCallback(TextReplacementCallback{vm, global}));
}

JNIEXPORT void JNICALL
Java_com_morvane_trellmoor_internal_ToolkitLibrary_endImeComposition(
    JNIEnv* env,
    jclass,
    jlong ns_view) {
  if (ns_view == 0) {
    return;
  }
  // The view is not retained: the caller keeps it alive until the main
  // queue has run the block.
  dispatch_async(dispatch_get_main_queue(), [ns_view] {
    if (NSTextInputContext* context =
            reinterpret_cast<NSView*>(ns_view)->inputContext()) {
      context->discardMarkedText();
    }
  });
}
