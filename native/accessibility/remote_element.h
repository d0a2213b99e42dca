// Remote accessibility tokens and elements: the token that AppKit makes for
// a local element, and the remote element made from another process's
// token.

#ifndef NATIVE_ACCESSIBILITY_REMOTE_ELEMENT_H_
#define NATIVE_ACCESSIBILITY_REMOTE_ELEMENT_H_

#include <stdint.h>

#include <vector>

#include "platform/appkit/ns_accessibility_remote_ui_element.h"
#include "platform/foundation/ns_object.h"
#include "platform/foundation/scoped_typeref.h"

struct RemoteToken {
  // Valid until the autorelease pool current on the calling thread drains.
  const uint8_t* bytes;
  uint64_t length;
};

// The token of `element`, on the caller's thread: its data object is
// autoreleased into the caller's pool.
RemoteToken CopyRemoteToken(const NSObject* element);

// A new remote element made from a copy of `token` (empty data for an empty
// token), holding the one reference that the caller receives. Main thread.
ScopedTypeRef<NSAccessibilityRemoteUIElement*> CreateRemoteElement(
    const std::vector<uint8_t>& token);

#endif  // NATIVE_ACCESSIBILITY_REMOTE_ELEMENT_H_
