#include "native/accessibility/remote_element.h"

#include "platform/foundation/ns_data.h"

RemoteToken CopyRemoteToken(const NSObject* element) {
  NSData* token =
      NSAccessibilityRemoteUIElement::remoteTokenForLocalUIElement(element);
  return {static_cast<const uint8_t*>(token->bytes()), token->length()};
}

ScopedTypeRef<NSAccessibilityRemoteUIElement*> CreateRemoteElement(
    const std::vector<uint8_t>& token) {
  ScopedTypeRef<NSData*> data(NSObject::alloc<NSData>(token),
                              OwnershipPolicy::kAssume);
  return ScopedTypeRef<NSAccessibilityRemoteUIElement*>(
      NSObject::alloc<NSAccessibilityRemoteUIElement>()->initWithRemoteToken(
          data.get()),
      OwnershipPolicy::kAssume);
}
