// NSEvent: key events (key down, key up, modifier change) and the
// application's local event monitors.

#ifndef PLATFORM_APPKIT_NS_EVENT_H_
#define PLATFORM_APPKIT_NS_EVENT_H_

#include <stdint.h>

#include <functional>

#include "platform/foundation/ns_object.h"
#include "platform/foundation/ns_string.h"
#include "platform/foundation/scoped_typeref.h"

enum NSEventType : NSUInteger {
  NSEventTypeKeyDown = 10,
  NSEventTypeKeyUp = 11,
  NSEventTypeFlagsChanged = 12,
};

using NSEventMask = unsigned long long;
inline constexpr NSEventMask NSEventMaskKeyDown = 1ull << NSEventTypeKeyDown;
inline constexpr NSEventMask NSEventMaskKeyUp = 1ull << NSEventTypeKeyUp;
inline constexpr NSEventMask NSEventMaskFlagsChanged =
    1ull << NSEventTypeFlagsChanged;
inline constexpr NSEventMask NSEventMaskFromType(NSEventType type) {
  return 1ull << type;
}

using NSEventModifierFlags = NSUInteger;
inline constexpr NSEventModifierFlags NSEventModifierFlagCapsLock = 1 << 16;
inline constexpr NSEventModifierFlags NSEventModifierFlagShift = 1 << 17;
inline constexpr NSEventModifierFlags NSEventModifierFlagControl = 1 << 18;
inline constexpr NSEventModifierFlags NSEventModifierFlagOption = 1 << 19;
inline constexpr NSEventModifierFlags NSEventModifierFlagCommand = 1 << 20;
inline constexpr NSEventModifierFlags NSEventModifierFlagNumericPad = 1 << 21;
inline constexpr NSEventModifierFlags NSEventModifierFlagHelp = 1 << 22;
inline constexpr NSEventModifierFlags NSEventModifierFlagFunction = 1 << 23;

// The handler of a local monitor: takes each matching event and returns the
// event that goes on (the same one, another, or nil to consume it).
class NSEvent;
using NSEventMonitorHandler = std::function<NSEvent*(NSEvent*)>;

// An immutable key event. Every accessor may be called on any thread.
class NSEvent : public NSObject {
 public:
  // A new autoreleased key event (the stand-in's form of
  // keyEventWithType:location:modifierFlags:timestamp:windowNumber:context:
  // characters:charactersIgnoringModifiers:isARepeat:keyCode:). For a
  // modifier change the texts and the repeat flag are not kept. Nil for a
  // type that is not a key event, or for a key-down or key-up event whose
  // texts are nil, as the platform refuses them.
  static NSEvent* keyEventWithType(NSEventType type,
                                   NSEventModifierFlags modifier_flags,
                                   NSString* characters,
                                   NSString* characters_ignoring_modifiers,
                                   bool is_a_repeat,
                                   unsigned short key_code);

  NSEventType type() const;
  NSEventModifierFlags modifierFlags() const;
  unsigned short keyCode() const;
  // Key down and key up only. A modifier-change event has no texts and no
  // repeat flag: the platform raises an internal-inconsistency exception
  // when it is asked for them; the stand-in counts the misuse
  // (platform_testing::KeyEventMisuses), writes a line to standard error
  // and answers nil or false.
  NSString* characters() const;
  NSString* charactersIgnoringModifiers() const;
  bool isARepeat() const;

  // Installs a local monitor: from now on the application's key events whose
  // type is in `mask` go through `handler` on the main thread, after the
  // monitors installed before it, until removeMonitor. Returns the monitor
  // object, which AppKit owns (the caller gets no reference). Any thread.
  // Nil for an empty handler or a mask of no key-event type.
  static NSObject* addLocalMonitorForEventsMatchingMask(
      NSEventMask mask,
      NSEventMonitorHandler handler);
  // Removes the monitor and destroys its handler (after the call, when the
  // handler is running at that moment). Nothing for a monitor that is not
  // installed. Any thread.
  static void removeMonitor(NSObject* monitor);

  NSEvent(NSEventType type,
          NSEventModifierFlags modifier_flags,
          NSString* characters,
          NSString* characters_ignoring_modifiers,
          bool is_a_repeat,
          unsigned short key_code);

 protected:
  ~NSEvent() override;

 private:
  const NSEventType type_;
  const NSEventModifierFlags modifier_flags_;
  const ScopedTypeRef<NSString*> characters_;
  const ScopedTypeRef<NSString*> characters_ignoring_modifiers_;
  const bool is_a_repeat_;
  const unsigned short key_code_;
};

#endif  // PLATFORM_APPKIT_NS_EVENT_H_
