// NSAccessibilityRemoteUIElement: an element of this process that stands for
// an accessibility tree of another process, made from the remote token that
// the other process made for the tree's element.
//
// A token here is 16 bytes: "AXRT", the process id (32-bit, little-endian)
// and the element's identity (64-bit, little-endian). A remote element made
// from a token that names a tree registered with the desktop control
// (platform_testing::RegisterRemoteAccessibilityTree) answers every
// attribute with that tree's element's answer; any other token, empty data
// included, gives an element that answers nil. Every element made is
// recorded (platform_testing::RemoteAccessibilityElements).

#ifndef PLATFORM_APPKIT_NS_ACCESSIBILITY_REMOTE_UI_ELEMENT_H_
#define PLATFORM_APPKIT_NS_ACCESSIBILITY_REMOTE_UI_ELEMENT_H_

#include <stdint.h>
#include <sys/types.h>

#include <vector>

#include "base/mutex.h"
#include "base/thread_annotations.h"
#include "platform/foundation/ns_data.h"
#include "platform/foundation/ns_object.h"
#include "platform/foundation/ns_string.h"
#include "platform/foundation/scoped_typeref.h"
#include "platform/objc/runtime.h"

class NSAccessibilityRemoteUIElement : public NSObject {
 public:
  NSAccessibilityRemoteUIElement();

  // A new autoreleased token naming `element` (not retained) and this
  // process, for another process to make a remote element of. Any thread.
  static NSData* remoteTokenForLocalUIElement(const NSObject* element);
  // Lets the accessibility tree of process `pid` reach this process. The
  // stand-in records each call (platform_testing::RegisteredRemoteUIProcesses).
  static void registerRemoteUIProcessIdentifier(int pid);

  // Takes the element that `token` names (nil data is empty data) and
  // returns this element.
  NSAccessibilityRemoteUIElement* initWithRemoteToken(const NSData* token);

  // The token this element was made from.
  std::vector<uint8_t> token() const EXCLUDES(mutex_);
  // The element of the other process's tree that it stands for, or nil.
  NSObject* remoteElement() const EXCLUDES(mutex_);

 protected:
  ~NSAccessibilityRemoteUIElement() override;
  Class RuntimeClass() const override;

 private:
  mutable Mutex mutex_;
  std::vector<uint8_t> token_ GUARDED_BY(mutex_);
  ScopedTypeRef<NSObject*> remote_element_ GUARDED_BY(mutex_);
};

// The stand-in's own: the token bytes naming `element` (by identity) in
// process `pid`.
std::vector<uint8_t> MakeRemoteAccessibilityToken(pid_t pid,
                                                  const NSObject* element);

// The registry of other processes' trees that the desktop control fills:
// registers `element` (retained until the process ends) as the tree that
// `token` names.
void RegisterRemoteAccessibilityTreeForToken(const std::vector<uint8_t>& token,
                                             NSObject* element);
// Processes passed to registerRemoteUIProcessIdentifier:, in call order.
std::vector<int> RegisteredRemoteUIProcessIdentifiers();
// Every remote element initialised, in order; never released by the
// stand-in, so they stay valid.
std::vector<NSAccessibilityRemoteUIElement*> InitialisedRemoteUIElements();

#endif  // PLATFORM_APPKIT_NS_ACCESSIBILITY_REMOTE_UI_ELEMENT_H_
