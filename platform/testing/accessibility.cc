/*
 * Keeps test elements' attributes in a map guarded by a mutex and answers the Objective-C
 * attribute message from it. A message sent to an element reaches AttributeValue through the class
 * built in RuntimeClass, and AttributeValue reads the map with Attribute. The other functions
 * register a tree under a token, take a token apart, or pass on records kept by the AppKit layer.
 */
#include "platform/testing/accessibility.h"

#include <string.h>

#include <utility>

#include "platform/appkit/appkit_checks.h"
#include "platform/appkit/ns_accessibility.h"
#include "platform/foundation/ns_string.h"

namespace platform_testing {

namespace {

id AttributeValue(id self, SEL selector, NSString* attribute) {
  if (!attribute) {
    return nullptr;
  }
  return static_cast<AccessibilityElement*>(self)->Attribute(
      attribute->UTF8String());
}

}  // namespace

AccessibilityElement::AccessibilityElement() = default;

AccessibilityElement::~AccessibilityElement() = default;

void AccessibilityElement::SetAttribute(const char* name, NSObject* value) {
  // Declared before the lock, so destroyed after it: the old value that ends up here is released
  // once mutex_ is free, and a deallocation it sets off does not run under the lock.
  ScopedTypeRef<NSObject*> reference(value, OwnershipPolicy::kRetain);
  MutexLock lock(&mutex_);
  if (reference) {
    std::swap(attributes_[name], reference);
  } else if (auto it = attributes_.find(name); it != attributes_.end()) {
    reference = std::move(it->second);
    attributes_.erase(it);
  }
}

NSObject* AccessibilityElement::Attribute(const std::string& name) const {
  MutexLock lock(&mutex_);
  auto it = attributes_.find(name);
  return it == attributes_.end() ? nullptr : it->second.get();
}

Class AccessibilityElement::RuntimeClass() const {
  // A function-local static is initialised once even when threads race, so the class name is
  // registered a single time.
  static Class cls = [] {
    Class element = objc_allocateClassPair(
        NSObjectRootClass(), "PlatformTestingAccessibilityElement", 0);
    class_addMethod(element, AccessibilityAttributeValueSelector(),
                    reinterpret_cast<IMP>(&AttributeValue), "@24@0:8@16");
    objc_registerClassPair(element);
    return element;
  }();
  return cls;
}

ScopedTypeRef<AccessibilityElement*> MakeAccessibilityElement() {
  // The new object already carries one reference; retaining it here would leak it.
  return ScopedTypeRef<AccessibilityElement*>(
      NSObject::alloc<AccessibilityElement>(), OwnershipPolicy::kAssume);
}

std::vector<uint8_t> RegisterRemoteAccessibilityTree(pid_t pid,
                                                     NSObject* root) {
  std::vector<uint8_t> token = MakeRemoteAccessibilityToken(pid, root);
  RegisterRemoteAccessibilityTreeForToken(token, root);
  return token;
}

std::optional<DecodedRemoteToken> DecodeRemoteToken(const void* bytes,
                                                    size_t length) {
  const auto* data = static_cast<const uint8_t*>(bytes);
  // The length is tested first, so memcmp does not read a buffer of the wrong size.
  if (length != 16 || memcmp(data, "AXRT", 4) != 0) {
    return std::nullopt;
  }
  uint32_t pid = 0;
  // Lowest byte first: 92 10 00 00 (hex) gives 0x92 | 0x10 << 8 = 0x1092, which is 4242.
  for (int i = 0; i < 4; ++i) {
    pid |= uint32_t{data[4 + i]} << (8 * i);
  }
  uint64_t identity = 0;
  for (int i = 0; i < 8; ++i) {
    identity |= uint64_t{data[8 + i]} << (8 * i);
  }
  return DecodedRemoteToken{static_cast<pid_t>(pid),
                            reinterpret_cast<const void*>(identity)};
}

std::vector<int> RegisteredRemoteUIProcesses() {
  return RegisteredRemoteUIProcessIdentifiers();
}

std::vector<NSAccessibilityRemoteUIElement*> RemoteAccessibilityElements() {
  return InitialisedRemoteUIElements();
}

std::vector<AccessibilityNotificationRecord>
PostedAccessibilityNotifications() {
  return AccessibilityNotificationRecords();
}

size_t AccessibilityCallsOffMainThread() {
  return AccessibilityCallsOffMainThreadCount();
}

}  // namespace platform_testing
