#include "native/accessibility/ns_window_swizzler.h"

#include "base/no_destructor.h"
#include "platform/appkit/ns_accessibility.h"
#include "platform/dispatch/dispatch.h"
#include "platform/foundation/ns_array.h"

namespace {

SEL SwizzledAttributeValueSelector() {
  static SEL selector =
      sel_registerName("swizzledAccessibilityAttributeValue:");
  return selector;
}

SEL SwizzledFocusedUIElementSelector() {
  static SEL selector =
      sel_registerName("swizzledAccessibilityFocusedUIElement");
  return selector;
}

NSString* KeyFormat() {
  static NSString* format = NSString::constantString("%ld");
  return format;
}

// Signed decimal text: -1 is "-1".
NSString* KeyFor(int64_t value) {
  return NSString::stringWithFormat(KeyFormat(), static_cast<long>(value));
}

// The implementation recorded for the window's class or, failing that, for
// the nearest superclass with an entry; null when none has one.
IMP FindReplaced(const ReplacedImplementations& table, id window) {
  for (Class cls = object_getClass(window); cls;
       cls = class_getSuperclass(cls)) {
    auto it = table.find(cls);
    if (it != table.end()) {
      return it->second;
    }
  }
  return nullptr;
}

using AttributeValueImp = id (*)(id, SEL, NSString*);
using FocusedUIElementImp = id (*)(id, SEL);

}  // namespace

ReplacedImplementations& ReplacedFocusedElementImplementations() {
  static NoDestructor<ReplacedImplementations> g_replaced_focused_element_imps(
      [] {
        ReplacedImplementations table;
        table.max_load_factor(1.0);
        return table;
      }());
  return *g_replaced_focused_element_imps;
}

ReplacedImplementations& ReplacedAttributeValueImplementations() {
  static NoDestructor<ReplacedImplementations> g_replaced_attribute_value_imps(
      [] {
        ReplacedImplementations table;
        table.max_load_factor(1.0);
        return table;
      }());
  return *g_replaced_attribute_value_imps;
}

IMP SwizzleMethod(Class cls, SEL replaced, SEL replacement) {
  Method new_method =
      class_getInstanceMethod(NSWindowSwizzler::class_object(), replacement);
  IMP new_imp = method_getImplementation(new_method);
  IMP previous = class_getMethodImplementation(cls, replaced);
  if (previous == new_imp) {
    return nullptr;
  }
  Method method = class_getInstanceMethod(cls, replaced);
  const char* types = method ? method_getTypeEncoding(method)
                             : method_getTypeEncoding(new_method);
  // Fails only when the class has the method itself; then its own method
  // takes the new implementation.
  if (!class_addMethod(cls, replaced, new_imp, types)) {
    method_setImplementation(method, new_imp);
  }
  return previous;
}

NSWindowSwizzler* NSWindowSwizzler::windowSwizzler() {
  static dispatch_once_t once;
  static NSWindowSwizzler* instance;
  dispatch_once(&once, [] { instance = alloc<NSWindowSwizzler>()->init(); });
  return instance;
}

Class NSWindowSwizzler::class_object() {
  static Class cls = [] {
    Class swizzler =
        objc_allocateClassPair(NSObjectRootClass(), "NSWindowSwizzler", 0);
    class_addMethod(swizzler, SwizzledAttributeValueSelector(),
                    reinterpret_cast<IMP>(&swizzledAccessibilityAttributeValue),
                    "@24@0:8@16");
    class_addMethod(
        swizzler, SwizzledFocusedUIElementSelector(),
        reinterpret_cast<IMP>(&swizzledAccessibilityFocusedUIElement),
        "@16@0:8");
    objc_registerClassPair(swizzler);
    return swizzler;
  }();
  return cls;
}

Class NSWindowSwizzler::RuntimeClass() const {
  return class_object();
}

NSWindowSwizzler::NSWindowSwizzler() = default;

NSWindowSwizzler::~NSWindowSwizzler() = default;

NSWindowSwizzler* NSWindowSwizzler::init() {
  if (!NSObject::init()) {
    return nullptr;
  }
  swizzled_windows_ref_.reset(alloc<NSMutableDictionary>(),
                              OwnershipPolicy::kAssume);
  view_id_to_window_number_map_ref_.reset(alloc<NSMutableDictionary>(),
                                          OwnershipPolicy::kAssume);
  swizzled_classes_ref_.reset(alloc<NSMutableSet>(), OwnershipPolicy::kAssume);
  return this;
}

void NSWindowSwizzler::swizzleAccessibilityMethodsForWindowClass(
    Class window_class) {
  if (swizzled_classes_()->containsObject(window_class)) {
    return;
  }
  swizzled_classes_()->addObject(window_class);
  if (IMP previous =
          SwizzleMethod(window_class, AccessibilityFocusedUIElementSelector(),
                        SwizzledFocusedUIElementSelector())) {
    ReplacedFocusedElementImplementations()[window_class] = previous;
  }
  if (IMP previous =
          SwizzleMethod(window_class, AccessibilityAttributeValueSelector(),
                        SwizzledAttributeValueSelector())) {
    ReplacedAttributeValueImplementations()[window_class] = previous;
  }
}

id NSWindowSwizzler::swizzledAccessibilityAttributeValue(id self,
                                                         SEL selector,
                                                         NSString* attribute) {
  auto previous = reinterpret_cast<AttributeValueImp>(
      FindReplaced(ReplacedAttributeValueImplementations(), self));
  if (!previous) {
    return nullptr;
  }
  AccessibilityDescriptor* descriptor =
      windowSwizzler()->descriptorForWindow(dynamic_cast<NSWindow*>(self));
  if (!descriptor || !attribute ||
      !attribute->isEqualToString(NSAccessibilityChildrenAttribute)) {
    return previous(self, selector, attribute);
  }
  // The window's own children, then the remote element, then the dialog's.
  // An answer that is no array cannot take them: nil, as a message to nil
  // gives.
  auto* children = dynamic_cast<NSArray*>(previous(self, selector, attribute));
  if (!children) {
    return nullptr;
  }
  NSMutableArray* remote = NSMutableArray::arrayWithCapacity(2);
  if (NSAccessibilityRemoteUIElement* element =
          descriptor->remoteAccessibilityElement()) {
    remote->addObject(element);
  }
  if (NSAccessibilityRemoteUIElement* dialog =
          descriptor->dialogRemoteAccessibilityElement()) {
    remote->addObject(dialog);
  }
  return children->arrayByAddingObjectsFromArray(remote);
}

id NSWindowSwizzler::swizzledAccessibilityFocusedUIElement(id self,
                                                           SEL selector) {
  AccessibilityDescriptor* descriptor =
      windowSwizzler()->descriptorForWindow(dynamic_cast<NSWindow*>(self));
  if (descriptor && descriptor->active()) {
    if (NSAccessibilityRemoteUIElement* dialog =
            descriptor->dialogRemoteAccessibilityElement()) {
      return dialog;
    }
    return descriptor->remoteAccessibilityElement();
  }
  auto previous = reinterpret_cast<FocusedUIElementImp>(
      FindReplaced(ReplacedFocusedElementImplementations(), self));
  return previous ? previous(self, selector) : nullptr;
}

void NSWindowSwizzler::setRemoteAccessibilityElementActive(bool active,
                                                           int64_t view_id) {
  if (AccessibilityDescriptor* descriptor = descriptorForViewId(view_id)) {
    descriptor->setActive(active);
  }
}

void NSWindowSwizzler::setRemoteAccessibilityElement(
    NSAccessibilityRemoteUIElement* element,
    NSWindow* window,
    int64_t view_id) {
  swizzleAccessibilityMethodsForWindowClass(object_getClass(window));
  NSString* window_key = KeyFor(window->windowNumber());
  if (auto* descriptor = static_cast<AccessibilityDescriptor*>(
          swizzled_windows_()->objectForKey(window_key))) {
    descriptor->setDialogRemoteAccessibilityElement(element);
    return;
  }
  ScopedTypeRef<AccessibilityDescriptor*> descriptor(
      alloc<AccessibilityDescriptor>()->initWithRemoteElement(element),
      OwnershipPolicy::kAssume);
  swizzled_windows_()->setValue(descriptor.get(), window_key);
  view_id_to_window_number_map_()->setValue(window_key, KeyFor(view_id));
}

void NSWindowSwizzler::removeRemoteAccessibilityElement(int64_t view_id) {
  AccessibilityDescriptor* descriptor = descriptorForViewId(view_id);
  if (descriptor && descriptor->dialogRemoteAccessibilityElement()) {
    descriptor->setDialogRemoteAccessibilityElement(nullptr);
    return;
  }
  NSString* view_key = KeyFor(view_id);
  // The window key stays alive while the view map holds it.
  if (NSObject* window_key =
          view_id_to_window_number_map_()->valueForKey(view_key)) {
    swizzled_windows_()->removeObjectForKey(window_key);
  }
  view_id_to_window_number_map_()->removeObjectForKey(view_key);
}

AccessibilityDescriptor* NSWindowSwizzler::descriptorForWindow(
    const NSWindow* window) {
  if (!window) {
    return nullptr;
  }
  return static_cast<AccessibilityDescriptor*>(
      swizzled_windows_()->objectForKey(KeyFor(window->windowNumber())));
}

AccessibilityDescriptor* NSWindowSwizzler::descriptorForViewId(
    int64_t view_id) {
  NSObject* window_key =
      view_id_to_window_number_map_()->valueForKey(KeyFor(view_id));
  if (!window_key) {
    return nullptr;
  }
  return static_cast<AccessibilityDescriptor*>(
      swizzled_windows_()->objectForKey(window_key));
}

NSMutableDictionary* NSWindowSwizzler::swizzled_windows_() const {
  return swizzled_windows_ref_.get();
}

void NSWindowSwizzler::setSwizzled_windows_(NSMutableDictionary* dictionary) {
  swizzled_windows_ref_.reset(dictionary, OwnershipPolicy::kRetain);
}

NSMutableDictionary* NSWindowSwizzler::view_id_to_window_number_map_() const {
  return view_id_to_window_number_map_ref_.get();
}

void NSWindowSwizzler::setView_id_to_window_number_map_(
    NSMutableDictionary* dictionary) {
  view_id_to_window_number_map_ref_.reset(dictionary, OwnershipPolicy::kRetain);
}

NSMutableSet* NSWindowSwizzler::swizzled_classes_() const {
  return swizzled_classes_ref_.get();
}

void NSWindowSwizzler::setSwizzled_classes_(NSMutableSet* set) {
  swizzled_classes_ref_.reset(set, OwnershipPolicy::kRetain);
}
