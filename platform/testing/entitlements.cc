/*
 * Forwards entitlement values and failure switches to the process-wide state that the security
 * layer reads.
 */
#include "platform/testing/entitlements.h"

#include "platform/security/sec_task_internal.h"

namespace platform_testing {

void SetEntitlement(const std::string& name, CFTypeRef value) {
  SetTaskEntitlement(name, value);
}

// The `::` in the body selects the global function; unqualified, the call would find this one and
// recurse.
void SetTaskCreationFails(bool fails) {
  ::SetTaskCreationFails(fails);
}

void SetEntitlementReadFails(bool fails) {
  ::SetEntitlementReadFails(fails);
}

size_t LiveSecTaskCount() {
  return LiveTaskCount();
}

ScopedEntitlements::~ScopedEntitlements() {
  ClearTaskEntitlements();
}

}  // namespace platform_testing
