// The stand-in's record of posted accessibility notifications; read through
// platform/testing/accessibility.h.

#ifndef PLATFORM_APPKIT_ACCESSIBILITY_NOTIFICATIONS_H_
#define PLATFORM_APPKIT_ACCESSIBILITY_NOTIFICATIONS_H_

#include <vector>

#include "platform/foundation/ns_dictionary.h"
#include "platform/foundation/ns_object.h"
#include "platform/foundation/ns_string.h"
#include "platform/foundation/scoped_typeref.h"

struct AccessibilityNotificationRecord {
  // Identity only: the element is not retained and may be gone by now.
  const NSObject* element;
  ScopedTypeRef<NSString*> notification;
  ScopedTypeRef<NSDictionary*> user_info;
};

void RecordAccessibilityNotification(AccessibilityNotificationRecord record);

// Every notification posted since the process started, in order.
std::vector<AccessibilityNotificationRecord> AccessibilityNotificationRecords();

#endif  // PLATFORM_APPKIT_ACCESSIBILITY_NOTIFICATIONS_H_
