#include "java/runtime/jni_utf16.h"

#include <utf8.h>

std::optional<std::string> Utf8OfJavaString(JNIEnv* env, jstring str) {
  if (!str || env->ExceptionCheck()) {
    return std::nullopt;
  }
  const jsize length = env->GetStringLength(str);
  std::u16string units(static_cast<size_t>(length), u'\0');
  env->GetStringRegion(str, 0, length, reinterpret_cast<jchar*>(units.data()));
  if (env->ExceptionCheck()) {
    return std::nullopt;
  }
  // utfcpp refuses unpaired surrogates, which a Java string may hold.
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() &&
        units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      units[i] = 0xFFFD;
    }
  }
  return utf8::utf16to8(units);
}

jstring NewJavaStringOfUtf8(JNIEnv* env, const char* text) {
  const std::string valid =
      utf8::replace_invalid(std::string(text ? text : ""));
  std::u16string units = utf8::utf8to16(valid);
  return env->NewString(reinterpret_cast<const jchar*>(units.data()),
                        static_cast<jsize>(units.size()));
}
