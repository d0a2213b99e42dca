// AccessibilityDescriptor: what the window swizzler knows of one window with
// a remote accessibility registration.

#ifndef NATIVE_ACCESSIBILITY_ACCESSIBILITY_DESCRIPTOR_H_
#define NATIVE_ACCESSIBILITY_ACCESSIBILITY_DESCRIPTOR_H_

#include <atomic>

#include "base/mutex.h"
#include "base/thread_annotations.h"
#include "platform/appkit/ns_accessibility_remote_ui_element.h"
#include "platform/foundation/ns_object.h"
#include "platform/foundation/scoped_typeref.h"

// The properties are atomic, as declared for AppKit: each may be read and
// set from any thread, though the system uses them on the main thread only.
class AccessibilityDescriptor : public NSObject {
 public:
  AccessibilityDescriptor();

  // Takes `element` (retained) as the window's remote element; `active` is
  // NO. Returns this descriptor.
  AccessibilityDescriptor* initWithRemoteElement(
      NSAccessibilityRemoteUIElement* element);

  // While YES the window's focused element is a remote element.
  bool active() const;
  void setActive(bool active);

  // The remote element of the window's first registration, retained by the
  // descriptor; valid while the descriptor holds it.
  NSAccessibilityRemoteUIElement* remoteAccessibilityElement() const
      EXCLUDES(mutex_);
  void setRemoteAccessibilityElement(NSAccessibilityRemoteUIElement* element)
      EXCLUDES(mutex_);

  // The remote element of the latest later registration for the window, or
  // nil. Not retained: remote elements are never released, so it stays
  // valid.
  NSAccessibilityRemoteUIElement* dialogRemoteAccessibilityElement() const;
  void setDialogRemoteAccessibilityElement(
      NSAccessibilityRemoteUIElement* element);

 protected:
  ~AccessibilityDescriptor() override;

 private:
  std::atomic<bool> active_{false};
  // Makes the retaining property's get and set one step each.
  mutable Mutex mutex_;
  ScopedTypeRef<NSAccessibilityRemoteUIElement*> remoteAccessibilityElement_
      GUARDED_BY(mutex_);
  std::atomic<NSAccessibilityRemoteUIElement*>
      dialogRemoteAccessibilityElement_{nullptr};
};

#endif  // NATIVE_ACCESSIBILITY_ACCESSIBILITY_DESCRIPTOR_H_
