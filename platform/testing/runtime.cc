/*
 * Passes on the object runtime's counters and numbers class names.
 */
#include "platform/testing/runtime.h"

#include <atomic>

#include "platform/objc/runtime.h"

namespace platform_testing {

size_t ForwardedMessages() {
  return ForwardedMessageCount();
}

size_t MethodChangesOffMainThread() {
  return MethodChangesOffMainThreadCount();
}

std::string UniqueClassName(const char* prefix) {
  // One counter serves every prefix: first calls with "A" and then "B" give "A_0" and "B_1".
  static std::atomic<int> next{0};
  return std::string(prefix) + "_" + std::to_string(next.fetch_add(1));
}

}  // namespace platform_testing
