// SecTask: the code-signing identity of a task, through which a process
// reads the entitlements it was signed with. The entitlements come from a
// table that tests set (platform/testing/entitlements.h); there are none by
// default.

#ifndef PLATFORM_SECURITY_SEC_TASK_H_
#define PLATFORM_SECURITY_SEC_TASK_H_

#include "platform/foundation/cf_base.h"
#include "platform/foundation/cf_error.h"
#include "platform/foundation/ns_object.h"
#include "platform/foundation/ns_string.h"

class SecTask : public NSObject {
 public:
  SecTask();

 protected:
  ~SecTask() override;
};

using SecTaskRef = SecTask*;

// A new task for the calling process, owned by the caller (CFRelease); null
// when the desktop makes task creation fail. Thread-safe.
SecTaskRef SecTaskCreateFromSelf(CFAllocatorRef allocator);

// The value of `entitlement` for `task`, owned by the caller (CFRelease), or
// null when the task has no such entitlement. When the desktop makes the
// read fail, null and, if `error` is not null, a new error in *error owned
// by the caller; otherwise *error is left as it is. Thread-safe.
CFTypeRef SecTaskCopyValueForEntitlement(SecTaskRef task,
                                         CFStringRef entitlement,
                                         CFErrorRef* error);

#endif  // PLATFORM_SECURITY_SEC_TASK_H_
