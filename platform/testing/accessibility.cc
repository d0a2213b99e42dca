#include "platform/testing/accessibility.h"

#include <string.h>

#include <utility>

#include "platform/appkit/appkit_checks.h"
#include "platform/appkit/ns_accessibility.h"
#include "platform/foundation/ns_exception.h"
#include "platform/foundation/ns_string.h"

namespace platform_testing {

id AccessibilityElementAttributeValue(id self,
                                      SEL selector,
                                      NSString* attribute) {
  auto* element = static_cast<AccessibilityElement*>(self);
  element->read_count_.fetch_add(1, std::memory_order_relaxed);
  if (!attribute) {
    return nullptr;
  }
  const std::string name = attribute->UTF8String();
  bool raises = false;
  {
    MutexLock lock(&element->mutex_);
    raises = element->raising_attributes_.contains(name);
  }
  if (raises) {
    NSException::raise(NSGenericException,
                       ("no value for attribute " + name).c_str());
  }
  return element->Attribute(name);
}

AccessibilityElement::AccessibilityElement() = default;

AccessibilityElement::~AccessibilityElement() = default;

void AccessibilityElement::SetAttribute(const char* name, NSObject* value) {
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

void AccessibilityElement::SetAttributeRaises(const char* name) {
  MutexLock lock(&mutex_);
  raising_attributes_.insert(name);
}

size_t AccessibilityElement::AttributeReadCount() const {
  return read_count_.load(std::memory_order_relaxed);
}

Class AccessibilityElement::RuntimeClass() const {
  static Class cls = [] {
    Class element = objc_allocateClassPair(
        NSObjectRootClass(), "PlatformTestingAccessibilityElement", 0);
    class_addMethod(element, AccessibilityAttributeValueSelector(),
                    reinterpret_cast<IMP>(&AccessibilityElementAttributeValue),
                    "@24@0:8@16");
    objc_registerClassPair(element);
    return element;
  }();
  return cls;
}

ScopedTypeRef<AccessibilityElement*> MakeAccessibilityElement() {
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
  if (length != 16 || memcmp(data, "AXRT", 4) != 0) {
    return std::nullopt;
  }
  uint32_t pid = 0;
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
