// Desktop controls and readers of accessibility: elements with attributes
// that tests set, other processes' trees registered under remote tokens,
// and what the system told AppKit (remote processes, remote elements,
// posted notifications, accessibility calls off the main thread).

#ifndef PLATFORM_TESTING_ACCESSIBILITY_H_
#define PLATFORM_TESTING_ACCESSIBILITY_H_

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/mutex.h"
#include "base/thread_annotations.h"
#include "platform/appkit/accessibility_notifications.h"
#include "platform/appkit/ns_accessibility_remote_ui_element.h"
#include "platform/foundation/ns_object.h"
#include "platform/foundation/scoped_typeref.h"
#include "platform/objc/runtime.h"

namespace platform_testing {

// An accessibility element that answers accessibilityAttributeValue: from
// the attributes a test gives it (nil for any other). Thread-safe.
class AccessibilityElement : public NSObject {
 public:
  AccessibilityElement();

  // Gives the attribute `name` the value `value` (retained; nil removes it).
  void SetAttribute(const char* name, NSObject* value) EXCLUDES(mutex_);
  // The value of `name`, or nil; valid while the element holds it.
  NSObject* Attribute(const std::string& name) const EXCLUDES(mutex_);

 protected:
  ~AccessibilityElement() override;
  Class RuntimeClass() const override;

 private:
  mutable Mutex mutex_;
  std::map<std::string, ScopedTypeRef<NSObject*>> attributes_
      GUARDED_BY(mutex_);
};

// A new element, owned by the caller.
ScopedTypeRef<AccessibilityElement*> MakeAccessibilityElement();

// Registers `root` as the accessibility tree that process `pid` offers and
// returns the token that names it (what that process's AppKit would have
// handed over). A remote element made from the token answers with `root`'s
// attributes. `root` is retained until the process ends.
std::vector<uint8_t> RegisterRemoteAccessibilityTree(pid_t pid, NSObject* root);

struct DecodedRemoteToken {
  pid_t pid;
  const void* element;
};
// What a token names; nullopt for bytes that are no token.
std::optional<DecodedRemoteToken> DecodeRemoteToken(const void* bytes,
                                                    size_t length);

// Arguments of registerRemoteUIProcessIdentifier:, in call order.
std::vector<int> RegisteredRemoteUIProcesses();

// Every NSAccessibilityRemoteUIElement initialised and not deallocated, in
// order of initialisation; not retained.
std::vector<NSAccessibilityRemoteUIElement*> RemoteAccessibilityElements();

// Every notification posted with NSAccessibilityPostNotificationWithUserInfo,
// in order.
std::vector<AccessibilityNotificationRecord> PostedAccessibilityNotifications();

// Accessibility messages to windows and remote-element registrations made on
// a thread other than the main thread since the process started.
size_t AccessibilityCallsOffMainThread();

}  // namespace platform_testing

#endif  // PLATFORM_TESTING_ACCESSIBILITY_H_
