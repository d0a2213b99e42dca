#include "platform/appkit/ns_accessibility.h"

#include "platform/appkit/accessibility_notifications.h"

NSString* const NSAccessibilityChildrenAttribute =
    NSString::constantString("AXChildren");
NSString* const NSAccessibilityRoleAttribute =
    NSString::constantString("AXRole");
NSString* const NSAccessibilityTitleAttribute =
    NSString::constantString("AXTitle");
NSString* const NSAccessibilityWindowRole =
    NSString::constantString("AXWindow");
NSString* const NSAccessibilityLinkRole = NSString::constantString("AXLink");
NSString* const NSAccessibilityAnnouncementKey =
    NSString::constantString("AXAnnouncementKey");
NSString* const NSAccessibilityPriorityKey =
    NSString::constantString("AXPriorityKey");
NSString* const NSAccessibilityAnnouncementRequestedNotification =
    NSString::constantString("AXAnnouncementRequested");

SEL AccessibilityAttributeValueSelector() {
  // Registered on the first call and kept. The runtime gives the same selector for the same name,
  // so it matches one registered elsewhere.
  static SEL selector = sel_registerName("accessibilityAttributeValue:");
  return selector;
}

SEL AccessibilityFocusedUIElementSelector() {
  static SEL selector = sel_registerName("accessibilityFocusedUIElement");
  return selector;
}

void NSAccessibilityPostNotificationWithUserInfo(id element,
                                                 NSString* notification,
                                                 NSDictionary* user_info) {
  // The name and user info are retained because the record outlives the call and the caller may
  // release them right after it. The element goes in as a bare pointer, good for comparing but not
  // for sending messages.
  RecordAccessibilityNotification(
      {element,
       ScopedTypeRef<NSString*>(notification, OwnershipPolicy::kRetain),
       ScopedTypeRef<NSDictionary*>(user_info, OwnershipPolicy::kRetain)});
}
