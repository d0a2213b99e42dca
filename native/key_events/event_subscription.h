// One subscription of an event listener: a subscriber under a caller's name,
// with the bookkeeping that lets a removal hand the subscriber's release to a
// delivery that is still calling it.

#ifndef NATIVE_KEY_EVENTS_EVENT_SUBSCRIPTION_H_
#define NATIVE_KEY_EVENTS_EVENT_SUBSCRIPTION_H_

#include <stdint.h>

#include <string>
#include <type_traits>

// Made only by EventListener::AddSubscription, with std::make_shared so that
// the record and its reference count are one allocation. Held by the
// listener's list while subscribed and by the snapshot of every running
// delivery. `subscriber` and `name` never change; the other fields are read
// and written only with the owning listener's mutex held (clang cannot name
// another object's mutex here, so EventListener keeps every access inside
// members that require its mutex). Destroying a subscription frees its name
// and never releases the subscriber: that is the listener's
// ReleaseSubscriber, called exactly once after the removal.
template <typename Subscriber>
struct EventSubscription {
  // A subscriber is a handle (a function pointer, a JNI global reference)
  // whose release is explicit, so copies of it must not own anything.
  static_assert(std::is_trivially_copyable_v<Subscriber>);

  EventSubscription(Subscriber subscriber, const std::string& name)
      : subscriber(subscriber), name(name) {}
  EventSubscription(const EventSubscription&) = delete;
  EventSubscription& operator=(const EventSubscription&) = delete;

  // What a delivery calls.
  const Subscriber subscriber;
  // Only compared for equality: same length, same bytes.
  const std::string name;
  // How many deliveries are calling `subscriber` at this moment.
  uint32_t dispatch_count = 0;
  // Set when the subscription leaves its listener's list; never cleared.
  bool removed = false;
  // Set when it was removed while `dispatch_count` was above 0: the delivery
  // whose call ends last releases the subscriber and clears this.
  bool release_pending = false;
};

#endif  // NATIVE_KEY_EVENTS_EVENT_SUBSCRIPTION_H_
