#include "native/accessibility/accessibility_descriptor.h"

#include <utility>

AccessibilityDescriptor::AccessibilityDescriptor() = default;

AccessibilityDescriptor::~AccessibilityDescriptor() = default;

AccessibilityDescriptor* AccessibilityDescriptor::initWithRemoteElement(
    NSAccessibilityRemoteUIElement* element) {
  if (!NSObject::init()) {
    return nullptr;
  }
  setRemoteAccessibilityElement(element);
  return this;
}

bool AccessibilityDescriptor::active() const {
  return active_.load();
}

void AccessibilityDescriptor::setActive(bool active) {
  active_.store(active);
}

NSAccessibilityRemoteUIElement*
AccessibilityDescriptor::remoteAccessibilityElement() const {
  MutexLock lock(&mutex_);
  return remoteAccessibilityElement_.get();
}

void AccessibilityDescriptor::setRemoteAccessibilityElement(
    NSAccessibilityRemoteUIElement* element) {
  ScopedTypeRef<NSAccessibilityRemoteUIElement*> reference(
      element, OwnershipPolicy::kRetain);
  MutexLock lock(&mutex_);
  // The old element is released after the unlock, with `reference`.
  std::swap(remoteAccessibilityElement_, reference);
}

NSAccessibilityRemoteUIElement*
AccessibilityDescriptor::dialogRemoteAccessibilityElement() const {
  return dialogRemoteAccessibilityElement_.load();
}

void AccessibilityDescriptor::setDialogRemoteAccessibilityElement(
    NSAccessibilityRemoteUIElement* element) {
  dialogRemoteAccessibilityElement_.store(element);
}
