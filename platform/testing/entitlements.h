// Desktop control of the entitlements that the process was signed with, as
// SecTaskCopyValueForEntitlement reads them.

#ifndef PLATFORM_TESTING_ENTITLEMENTS_H_
#define PLATFORM_TESTING_ENTITLEMENTS_H_

#include <stddef.h>

#include <string>

#include "platform/foundation/cf_base.h"

namespace platform_testing {

// `value` (retained; any object: an array, a boolean, a number, a string)
// under `name`, replacing an earlier one; a null value removes it.
void SetEntitlement(const std::string& name, CFTypeRef value);
// SecTaskCreateFromSelf gives null while set.
void SetTaskCreationFails(bool fails);
// SecTaskCopyValueForEntitlement gives null and an error while set.
void SetEntitlementReadFails(bool fails);
// Tasks made by SecTaskCreateFromSelf and not yet released.
size_t LiveSecTaskCount();

// Leaves no entitlement and no failure set when the scope ends.
class ScopedEntitlements {
 public:
  ScopedEntitlements() = default;
  ScopedEntitlements(const ScopedEntitlements&) = delete;
  ScopedEntitlements& operator=(const ScopedEntitlements&) = delete;
  ~ScopedEntitlements();
};

}  // namespace platform_testing

#endif  // PLATFORM_TESTING_ENTITLEMENTS_H_
