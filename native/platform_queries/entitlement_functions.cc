// The sandbox queries of native/toolkit.h: what the process's code-signing
// entitlements grant.

#include <string.h>

#include "native/toolkit.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/foundation/cf_base.h"
#include "platform/foundation/cf_error.h"
#include "platform/foundation/ns_array.h"
#include "platform/foundation/ns_number.h"
#include "platform/foundation/ns_string.h"
#include "platform/security/sec_task.h"

namespace {

// The value of `entitlement`, owned by the caller; null when there is none
// or the entitlements cannot be read.
CFTypeRef CopyEntitlement(const char* entitlement) {
  SecTaskRef task = SecTaskCreateFromSelf(kCFAllocatorDefault);
  if (!task) {
    return nullptr;
  }
  CFErrorRef error = nullptr;
  CFTypeRef value = SecTaskCopyValueForEntitlement(
      task, NSString::stringWithUTF8String(entitlement), &error);
  CFRelease(task);
  if (error) {
    CFRelease(error);
  }
  return value;
}

}  // namespace

NativeString get_application_groups() {
  ScopedAutoreleasePool pool;
  CFTypeRef value = CopyEntitlement("com.apple.security.application-groups");
  if (!value) {
    return NativeString{0, nullptr};
  }
  if (CFGetTypeID(value) != CFArrayGetTypeID()) {
    CFRelease(value);
    return NativeString{0, nullptr};
  }
  const auto* groups = static_cast<const NSArray*>(value);
  groups->autorelease();
  if (groups->count() == 0) {
    return NativeString{0, nullptr};
  }
  const char* joined =
      groups->componentsJoinedByString(NSString::stringWithUTF8String("\n"))
          ->UTF8String();
  // new_string gives {0, null} for an empty text.
  return new_string(joined, static_cast<int32_t>(strlen(joined)));
}

bool is_in_apple_sandbox() {
  ScopedAutoreleasePool pool;
  CFTypeRef value = CopyEntitlement("com.apple.security.app-sandbox");
  if (!value) {
    return false;
  }
  const bool sandboxed = CFGetTypeID(value) == CFBooleanGetTypeID() &&
                         CFBooleanGetValue(static_cast<CFBooleanRef>(value));
  CFRelease(value);
  return sandboxed;
}
