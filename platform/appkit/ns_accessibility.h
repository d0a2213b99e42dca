// The accessibility protocol's names and notifications: attribute, role,
// notification and user-info key names as the platform spells them, and the
// posting of notifications, which the stand-in records
// (platform_testing::PostedAccessibilityNotifications).

#ifndef PLATFORM_APPKIT_NS_ACCESSIBILITY_H_
#define PLATFORM_APPKIT_NS_ACCESSIBILITY_H_

#include "platform/foundation/ns_dictionary.h"
#include "platform/foundation/ns_string.h"
#include "platform/objc/runtime.h"

// Never deallocated.
extern NSString* const NSAccessibilityChildrenAttribute;  // "AXChildren"
extern NSString* const NSAccessibilityRoleAttribute;      // "AXRole"
extern NSString* const NSAccessibilityTitleAttribute;     // "AXTitle"
extern NSString* const NSAccessibilityWindowRole;         // "AXWindow"
extern NSString* const NSAccessibilityLinkRole;           // "AXLink"
extern NSString* const NSAccessibilityAnnouncementKey;    // "AXAnnouncementKey"
extern NSString* const NSAccessibilityPriorityKey;        // "AXPriorityKey"
extern NSString* const NSAccessibilityAnnouncementRequestedNotification;

enum NSAccessibilityPriorityLevel : NSInteger {
  NSAccessibilityPriorityLow = 10,
  NSAccessibilityPriorityMedium = 50,
  NSAccessibilityPriorityHigh = 90,
};

// The selectors of the two accessibility messages that every element may
// answer: accessibilityAttributeValue: (id (id, SEL, NSString*)) and
// accessibilityFocusedUIElement (id (id, SEL)).
SEL AccessibilityAttributeValueSelector();
SEL AccessibilityFocusedUIElementSelector();

// Posts `notification` for `element` (nil allowed) with `user_info` (nil
// allowed) to assistive applications. Any thread. The stand-in records the
// element's identity (not retained) and retains the name and user info.
void NSAccessibilityPostNotificationWithUserInfo(id element,
                                                 NSString* notification,
                                                 NSDictionary* user_info);

#endif  // PLATFORM_APPKIT_NS_ACCESSIBILITY_H_
