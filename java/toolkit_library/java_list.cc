#include "java/toolkit_library/java_list.h"

std::optional<std::vector<ScopedLocalRef<jobject>>> ReadListElements(
    JNIEnv* env,
    jobject list) {
  std::vector<ScopedLocalRef<jobject>> elements;
  if (!list) {
    return elements;
  }
  ScopedLocalRef<jclass> list_class(env, env->FindClass("java/util/List"));
  if (!list_class) {
    return std::nullopt;
  }
  jmethodID size = env->GetMethodID(list_class.get(), "size", "()I");
  if (!size) {
    return std::nullopt;
  }
  jmethodID get =
      env->GetMethodID(list_class.get(), "get", "(I)Ljava/lang/Object;");
  if (!get) {
    return std::nullopt;
  }
  const jint count = env->CallIntMethod(list, size);
  if (env->ExceptionCheck()) {
    return std::nullopt;
  }
  for (jint i = 0; i < count; ++i) {
    ScopedLocalRef<jobject> element(env, env->CallObjectMethod(list, get, i));
    if (env->ExceptionCheck()) {
      return std::nullopt;
    }
    elements.push_back(std::move(element));
  }
  return elements;
}

std::optional<std::vector<int32_t>> ReadIntegerValues(
    JNIEnv* env,
    const std::vector<ScopedLocalRef<jobject>>& elements) {
  std::vector<int32_t> values;
  if (elements.empty()) {
    return values;
  }
  ScopedLocalRef<jclass> integer_class(env,
                                       env->FindClass("java/lang/Integer"));
  if (!integer_class) {
    return std::nullopt;
  }
  jmethodID int_value =
      env->GetMethodID(integer_class.get(), "intValue", "()I");
  if (!int_value) {
    return std::nullopt;
  }
  values.reserve(elements.size());
  for (const ScopedLocalRef<jobject>& element : elements) {
    if (!element || !env->IsInstanceOf(element.get(), integer_class.get())) {
      return std::nullopt;
    }
    const jint value = env->CallIntMethod(element.get(), int_value);
    if (env->ExceptionCheck()) {
      return std::nullopt;
    }
    values.push_back(value);
  }
  return values;
}
