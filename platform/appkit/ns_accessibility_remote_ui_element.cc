/*
 * Makes elements that answer for an accessibility tree of another process. The token's bytes tie
 * the two together: a tree is registered under them, initWithRemoteToken looks them up and keeps
 * the element it finds, and attribute requests are forwarded to that element. The lookup happens
 * only at initialisation, so a tree registered later does not reach an element already made.
 */
#include "platform/appkit/ns_accessibility_remote_ui_element.h"

#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <utility>

#include "base/no_destructor.h"
#include "platform/appkit/appkit_checks.h"
#include "platform/appkit/ns_accessibility.h"
#include "platform/objc/message.h"

namespace {

constexpr char kTokenMagic[4] = {'A', 'X', 'R', 'T'};

struct Registry {
  Mutex mutex;
  std::map<std::vector<uint8_t>, ScopedTypeRef<NSObject*>> trees
      GUARDED_BY(mutex);
  std::vector<int> processes GUARDED_BY(mutex);
  // Not retained: initWithRemoteToken adds the element and its destructor takes it out.
  std::vector<NSAccessibilityRemoteUIElement*> elements GUARDED_BY(mutex);
};

Registry& GetRegistry() {
  static NoDestructor<Registry> registry;
  return *registry;
}

// accessibilityAttributeValue: of a remote element: the answer of the
// element it stands for.
id RemoteAttributeValue(id self, SEL selector, NSString* attribute) {
  auto* remote = static_cast<NSAccessibilityRemoteUIElement*>(self);
  // Retained for the length of the call, so that the element outlives its own answer. With no tree
  // behind the token this is nil, and a message to nil answers nil.
  ScopedTypeRef<NSObject*> element(remote->remoteElement(),
                                   OwnershipPolicy::kRetain);
  return objc_msgSend<id>(element.get(), selector, attribute);
}

}  // namespace

std::vector<uint8_t> MakeRemoteAccessibilityToken(pid_t pid,
                                                  const NSObject* element) {
  std::vector<uint8_t> token(kTokenMagic, kTokenMagic + sizeof(kTokenMagic));
  const auto process = static_cast<uint32_t>(pid);
  // Lowest byte first, whatever the machine's own byte order: process 258 (0x102) becomes 02 01 00
  // 00.
  for (int shift = 0; shift < 32; shift += 8) {
    token.push_back(static_cast<uint8_t>(process >> shift));
  }
  const auto identity = reinterpret_cast<uintptr_t>(element);
  for (int shift = 0; shift < 64; shift += 8) {
    // Widened before the shift, because shifting a 32-bit value by 32 or more is undefined.
    token.push_back(static_cast<uint8_t>(uint64_t{identity} >> shift));
  }
  return token;
}

void RegisterRemoteAccessibilityTreeForToken(const std::vector<uint8_t>& token,
                                             NSObject* element) {
  ScopedTypeRef<NSObject*> reference(element, OwnershipPolicy::kRetain);
  Registry& registry = GetRegistry();
  MutexLock lock(&registry.mutex);
  // Leaves any element registered earlier for this token in `reference`. That was declared before
  // the lock, so it is released after the mutex is free; a destructor that takes the same mutex
  // would otherwise deadlock.
  std::swap(registry.trees[token], reference);
}

std::vector<int> RegisteredRemoteUIProcessIdentifiers() {
  Registry& registry = GetRegistry();
  MutexLock lock(&registry.mutex);
  return registry.processes;
}

std::vector<NSAccessibilityRemoteUIElement*> InitialisedRemoteUIElements() {
  Registry& registry = GetRegistry();
  MutexLock lock(&registry.mutex);
  return registry.elements;
}

NSAccessibilityRemoteUIElement::NSAccessibilityRemoteUIElement() = default;

NSAccessibilityRemoteUIElement::~NSAccessibilityRemoteUIElement() {
  Registry& registry = GetRegistry();
  MutexLock lock(&registry.mutex);
  // Removes every matching entry, and does nothing for an element that was never initialised.
  std::erase(registry.elements, this);
}

NSData* NSAccessibilityRemoteUIElement::remoteTokenForLocalUIElement(
    const NSObject* element) {
  std::vector<uint8_t> token = MakeRemoteAccessibilityToken(getpid(), element);
  return NSData::dataWithBytes(token.data(), token.size());
}

void NSAccessibilityRemoteUIElement::registerRemoteUIProcessIdentifier(
    int pid) {
  CheckAccessibilityThread();
  Registry& registry = GetRegistry();
  MutexLock lock(&registry.mutex);
  registry.processes.push_back(pid);
}

NSAccessibilityRemoteUIElement*
NSAccessibilityRemoteUIElement::initWithRemoteToken(const NSData* token) {
  CheckAccessibilityThread();
  std::vector<uint8_t> bytes;
  // Nil and empty data both leave `bytes` empty and are looked up like any other key.
  if (token && token->length() > 0) {
    const auto* begin = static_cast<const uint8_t*>(token->bytes());
    bytes.assign(begin, begin + token->length());
  }
  Registry& registry = GetRegistry();
  ScopedTypeRef<NSObject*> element;
  {
    MutexLock lock(&registry.mutex);
    auto it = registry.trees.find(bytes);
    if (it != registry.trees.end()) {
      element = it->second;
    }
    registry.elements.push_back(this);
  }
  MutexLock lock(&mutex_);
  token_ = std::move(bytes);
  // The element held before, if any, is released when `element` goes out of scope, after `mutex_`
  // has been unlocked.
  std::swap(remote_element_, element);
  return this;
}

std::vector<uint8_t> NSAccessibilityRemoteUIElement::token() const {
  MutexLock lock(&mutex_);
  return token_;
}

NSObject* NSAccessibilityRemoteUIElement::remoteElement() const {
  MutexLock lock(&mutex_);
  return remote_element_.get();
}

Class NSAccessibilityRemoteUIElement::RuntimeClass() const {
  // Built once, on first use, since the runtime refuses a second class of the same name.
  static Class cls = [] {
    Class remote = objc_allocateClassPair(NSObjectRootClass(),
                                          "NSAccessibilityRemoteUIElement", 0);
    class_addMethod(remote, AccessibilityAttributeValueSelector(),
                    reinterpret_cast<IMP>(&RemoteAttributeValue), "@24@0:8@16");
    objc_registerClassPair(remote);
    return remote;
  }();
  return cls;
}
