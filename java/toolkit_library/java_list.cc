#include "java/toolkit_library/java_list.h"

#include "java/runtime/scoped_local_ref.h"

bool VisitListElements(JNIEnv* env,
                       jobject list,
                       const std::function<bool(jobject element)>& visit) {
  if (!list) {
    return true;
  }
  ScopedLocalRef<jclass> list_class(env, env->FindClass("java/util/List"));
  if (!list_class) {
    return false;
  }
  jmethodID size = env->GetMethodID(list_class.get(), "size", "()I");
  if (!size) {
    return false;
  }
  jmethodID get =
      env->GetMethodID(list_class.get(), "get", "(I)Ljava/lang/Object;");
  if (!get) {
    return false;
  }
  const jint count = env->CallIntMethod(list, size);
  if (env->ExceptionCheck()) {
    return false;
  }
  for (jint i = 0; i < count; ++i) {
    ScopedLocalRef<jobject> element(env, env->CallObjectMethod(list, get, i));
    if (env->ExceptionCheck() || !visit(element.get())) {
      return false;
    }
  }
  return true;
}

std::optional<std::vector<int32_t>> ReadIntegerList(JNIEnv* env, jobject list) {
  std::vector<int32_t> values;
  if (!list) {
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
  const bool read = VisitListElements(env, list, [&](jobject element) {
    if (!element || !env->IsInstanceOf(element, integer_class.get())) {
      return false;
    }
    const jint value = env->CallIntMethod(element, int_value);
    if (env->ExceptionCheck()) {
      return false;
    }
    values.push_back(value);
    return true;
  });
  if (!read) {
    return std::nullopt;
  }
  return values;
}
