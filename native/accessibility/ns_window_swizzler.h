// NSWindowSwizzler: joins remote accessibility trees (other processes') to
// the accessibility trees of application windows. It keeps one
// AccessibilityDescriptor per window with a registration and replaces, once
// per window class and for good, the class's accessibilityAttributeValue:
// and accessibilityFocusedUIElement: a window with a descriptor lists its
// remote elements after its own children and, while active, reports a remote
// element as focused; every other window answers as before.
//
// Main thread only, every method and the replaced window methods alike;
// nothing is locked. Only the first construction of the single instance and
// of the two tables of replaced implementations is safe against concurrent
// first use.

#ifndef NATIVE_ACCESSIBILITY_NS_WINDOW_SWIZZLER_H_
#define NATIVE_ACCESSIBILITY_NS_WINDOW_SWIZZLER_H_

#include <stdint.h>

#include <unordered_map>

#include "native/accessibility/accessibility_descriptor.h"
#include "platform/appkit/ns_accessibility_remote_ui_element.h"
#include "platform/appkit/ns_window.h"
#include "platform/foundation/ns_mutable_dictionary.h"
#include "platform/foundation/ns_set.h"
#include "platform/foundation/ns_string.h"
#include "platform/foundation/scoped_typeref.h"
#include "platform/objc/runtime.h"

class NSWindowSwizzler : public NSObject {
 public:
  // The process's single instance, made on the first call and never
  // released.
  static NSWindowSwizzler* windowSwizzler();
  // [NSWindowSwizzler class]: holds the two replacement methods.
  static Class class_object();

  NSWindowSwizzler();
  // Makes the three collections, empty. Returns this swizzler.
  NSWindowSwizzler* init();

  // Replaces the two accessibility methods of `window_class`, once per
  // class: later calls for the class change nothing. A class that already
  // runs the replacements by inheritance gets nothing of its own, and
  // nothing is recorded for it.
  void swizzleAccessibilityMethodsForWindowClass(Class window_class);

  // The bodies installed as a window class's accessibilityAttributeValue:
  // and accessibilityFocusedUIElement; `self` is the window and `selector`
  // the replaced selector, passed on unchanged. Never sent to the swizzler.
  static id swizzledAccessibilityAttributeValue(id self,
                                                SEL selector,
                                                NSString* attribute);
  static id swizzledAccessibilityFocusedUIElement(id self, SEL selector);

  // Sets `active` of the descriptor registered under `view_id`; nothing
  // when there is none.
  void setRemoteAccessibilityElementActive(bool active, int64_t view_id);
  // Registers `element` for `window` (swizzling its class first): the first
  // registration for the window's number makes its descriptor and maps
  // `view_id` to it; a later one replaces the dialog element and records no
  // view id.
  void setRemoteAccessibilityElement(NSAccessibilityRemoteUIElement* element,
                                     NSWindow* window,
                                     int64_t view_id);
  // Through the first registration's view id: clears the dialog element
  // when there is one, else drops the descriptor and the view id. Nothing
  // for a view id that is not mapped.
  void removeRemoteAccessibilityElement(int64_t view_id);
  // The descriptor of `window`'s number, or nil; valid while registered.
  AccessibilityDescriptor* descriptorForWindow(const NSWindow* window);
  // The descriptor that `view_id` maps to, or nil.
  AccessibilityDescriptor* descriptorForViewId(int64_t view_id);

  // Window key ("%ld" of the window number) -> descriptor; the dictionary is
  // the descriptors' only holder.
  NSMutableDictionary* swizzled_windows_() const;
  void setSwizzled_windows_(NSMutableDictionary* dictionary);
  // View key ("%ld" of the view id) -> the window key object that keys
  // swizzled_windows_.
  NSMutableDictionary* view_id_to_window_number_map_() const;
  void setView_id_to_window_number_map_(NSMutableDictionary* dictionary);
  // Window classes handed to swizzleAccessibilityMethodsForWindowClass:.
  NSMutableSet* swizzled_classes_() const;
  void setSwizzled_classes_(NSMutableSet* set);

 protected:
  // dealloc: releases the three collections.
  ~NSWindowSwizzler() override;
  Class RuntimeClass() const override;

 private:
  // The variables behind the properties of the same names (a C++ getter
  // takes the property's name).
  ScopedTypeRef<NSMutableDictionary*> swizzled_windows_ref_;
  ScopedTypeRef<NSMutableDictionary*> view_id_to_window_number_map_ref_;
  ScopedTypeRef<NSMutableSet*> swizzled_classes_ref_;
};

// Puts the replacement method `replacement` of NSWindowSwizzler in place of
// `replaced` for instances of `cls` and returns the implementation they ran
// before (inherited or own; the forwarding entry when none). Returns null,
// changing nothing, when they already run the replacement.
IMP SwizzleMethod(Class cls, SEL replaced, SEL replacement);

// Window class -> the implementation that the replacement displaced there.
// Entries are only added or overwritten. Made on first use, never
// destroyed; main thread only.
using ReplacedImplementations = std::unordered_map<Class, IMP>;
ReplacedImplementations& ReplacedFocusedElementImplementations();
ReplacedImplementations& ReplacedAttributeValueImplementations();

#endif  // NATIVE_ACCESSIBILITY_NS_WINDOW_SWIZZLER_H_
