// The entitlement table behind SecTask; set through
// platform/testing/entitlements.h.

#ifndef PLATFORM_SECURITY_SEC_TASK_INTERNAL_H_
#define PLATFORM_SECURITY_SEC_TASK_INTERNAL_H_

#include <stddef.h>

#include <string>

#include "platform/foundation/cf_base.h"

// `value` (retained) under `name`, replacing an earlier one; a null value
// removes the entitlement.
void SetTaskEntitlement(const std::string& name, CFTypeRef value);
void ClearTaskEntitlements();
void SetTaskCreationFails(bool fails);
void SetEntitlementReadFails(bool fails);
// Tasks made and not yet deallocated.
size_t LiveTaskCount();

#endif  // PLATFORM_SECURITY_SEC_TASK_INTERNAL_H_
