#include "java/mac_pasteboard/java_string_of_ns_string.h"

#include <limits>
#include <vector>

#include "platform/foundation/ns_string.h"

jstring JavaStringOfNSString(JNIEnv* env, const NSString* string) {
  if (!string || env->ExceptionCheck()) {
    return nullptr;
  }
  const NSUInteger length = string->length();
  // A Java string holds at most 2^31 - 1 units.
  if (length > static_cast<NSUInteger>(std::numeric_limits<jsize>::max())) {
    return nullptr;
  }
  std::vector<jchar> units(length);
  string->getCharacters(reinterpret_cast<unichar*>(units.data()),
                        NSRange{0, length});
  return env->NewString(units.data(), static_cast<jsize>(length));
}
