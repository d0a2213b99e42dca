// The listener design that both key-event listeners stand on: the
// subscriptions of one listener key, delivered to with no lock held, and
// each subscriber released exactly once, never while a delivery is calling
// it.

#ifndef NATIVE_KEY_EVENTS_EVENT_LISTENER_H_
#define NATIVE_KEY_EVENTS_EVENT_LISTENER_H_

#include <stdint.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/mutex.h"
#include "base/thread_annotations.h"
#include "native/key_events/event_subscription.h"

// What EventListener::RemoveSubscription did.
template <typename Subscriber>
struct RemoveSubscriptionResult {
  // A subscription with the name was found and taken out.
  bool removed = false;
  // That removal emptied the list: the listener is now stopped.
  bool now_empty = false;
  // Present when no delivery was calling the removed subscriber: the
  // receiver must hand it to ReleaseSubscriber once it holds no lock. Absent
  // when a delivery took the release over, and when nothing was removed.
  std::optional<Subscriber> subscriber_to_release;
};

// A listener holds the subscriptions made under one listener key, in the
// order they were added; its concrete subclass owns the event source that
// Start() starts and Stop() stops, and delivers each event with
// ForEachSubscription(). Listeners are made, wrapped in shared pointers,
// started and stopped by EventListenerRegistry, and destroyed as their
// concrete type when the last shared pointer goes, on whichever thread drops
// it.
//
// The weak reference that std::enable_shared_from_this keeps is the
// listener's weak_this(): empty until the registry wraps the new listener,
// which happens before Start() runs. Event-source callbacks get a copy of it,
// never a strong reference, and make it strong only for one delivery.
//
// The mutex guards the list, `stopped` and the mutable fields of every
// subscription of this listener. It is held only for short sections and
// never while a subscriber, Start(), Stop() or ReleaseSubscriber() runs, so
// a subscriber may add or remove subscriptions of this listener, its own
// included. A registry's mutex may be held when it is taken; code here never
// takes a registry's mutex.
template <typename SubscriberType>
class EventListener
    : public std::enable_shared_from_this<EventListener<SubscriberType>> {
 public:
  using Subscriber = SubscriberType;
  using Subscription = EventSubscription<Subscriber>;

  EventListener(const EventListener&) = delete;
  EventListener& operator=(const EventListener&) = delete;

  // Runs after the concrete part has stopped and freed its event source.
  // Drops the subscriptions still listed without releasing their
  // subscribers.
  virtual ~EventListener() = default;

  // Starts the event source; true when it runs. Called once, by the
  // registry, on the thread of the Add() that made the listener, before any
  // other thread can find it.
  virtual bool Start() EXCLUDES(mutex) = 0;
  // Stops the event source for good. May come twice (an Add() and a Remove()
  // of the same key can both end the listener) and also for a started
  // listener that lost the race to be installed; a second call must do
  // nothing.
  virtual void Stop() EXCLUDES(mutex) = 0;
  // Releases a subscriber that is no longer subscribed: once per removed
  // subscription, on the remover's thread or, when the removal came during
  // a call to it, on the delivering thread right after that call; and once
  // for the subscriber of an Add() whose new listener failed to start. The
  // default does nothing.
  virtual void ReleaseSubscriber(Subscriber subscriber) EXCLUDES(mutex) {}

  // Appends a subscription of `subscriber` under `name`; duplicates of
  // either stand side by side. False when the listener is stopped: nothing
  // is stored and the subscriber stays the caller's.
  bool AddSubscription(Subscriber subscriber, const std::string& name)
      EXCLUDES(mutex) {
    // Made before locking: the lock covers only the append.
    auto subscription = std::make_shared<Subscription>(subscriber, name);
    MutexLock lock(&mutex);
    if (stopped) {
      return false;
    }
    subscriptions.push_back(std::move(subscription));
    return true;
  }

  // Takes out the first subscription named `name` (same length, same
  // bytes); removing the last one stops the listener. A name that matches
  // nothing changes nothing and yields a result with nothing set.
  RemoveSubscriptionResult<Subscriber> RemoveSubscription(
      const std::string& name) EXCLUDES(mutex) {
    RemoveSubscriptionResult<Subscriber> result;
    // Declared before the lock so that the record is freed after unlocking.
    std::shared_ptr<Subscription> subscription;
    MutexLock lock(&mutex);
    auto it =
        std::find_if(subscriptions.begin(), subscriptions.end(),
                     [&name](const std::shared_ptr<Subscription>& candidate) {
                       return candidate->name == name;
                     });
    if (it == subscriptions.end()) {
      return result;
    }
    subscription = std::move(*it);
    subscriptions.erase(it);
    result.removed = true;
    if (subscriptions.empty()) {
      stopped = true;
      result.now_empty = true;
    }
    result.subscriber_to_release = MarkRemovedLocked(*subscription);
    return result;
  }

  // Whether the last subscription has been removed; never cleared.
  bool IsStopped() EXCLUDES(mutex) {
    MutexLock lock(&mutex);
    return stopped;
  }

 protected:
  explicit EventListener(int64_t key) : key(key) {}

  std::weak_ptr<EventListener> weak_this() { return this->weak_from_this(); }

  // Calls `function` with each subscriber (as a const reference), in
  // subscription order, synchronously on this thread and with no lock held.
  // Works on a snapshot of the list: a subscription added meanwhile is first
  // called by the next delivery, one removed before its turn is skipped. A
  // subscriber removed while this delivery calls it is released here after
  // the call. Allocates the snapshot array once; nothing for an empty
  // listener. `function` must not throw.
  template <typename Function>
  void ForEachSubscription(Function&& function) EXCLUDES(mutex) {
    std::vector<std::shared_ptr<Subscription>> snapshot;
    {
      MutexLock lock(&mutex);
      if (subscriptions.empty()) {
        return;
      }
      snapshot.reserve(subscriptions.size());
      snapshot.assign(subscriptions.begin(), subscriptions.end());
    }
    for (const std::shared_ptr<Subscription>& subscription : snapshot) {
      {
        MutexLock lock(&mutex);
        if (!BeginCallLocked(*subscription)) {
          continue;
        }
      }
      function(subscription->subscriber);
      std::optional<Subscriber> to_release;
      {
        MutexLock lock(&mutex);
        to_release = EndCallLocked(*subscription);
      }
      if (to_release) {
        ReleaseSubscriber(*to_release);
      }
    }
  }

  // The listener key, fixed at construction.
  const int64_t key;

 private:
  // The only code that touches a subscription's mutable fields; each
  // requires `mutex`, which is what guards them.

  // Counts a call that is about to begin; false when the subscription has
  // been removed since the snapshot, and then it is not called.
  bool BeginCallLocked(Subscription& subscription) REQUIRES(mutex) {
    if (subscription.removed) {
      return false;
    }
    ++subscription.dispatch_count;
    return true;
  }

  // Counts a call that has ended; the subscriber when the caller must now
  // release it (removed meanwhile, and no other delivery still calling it).
  std::optional<Subscriber> EndCallLocked(Subscription& subscription)
      REQUIRES(mutex) {
    --subscription.dispatch_count;
    if (subscription.removed && subscription.release_pending &&
        subscription.dispatch_count == 0) {
      subscription.release_pending = false;
      return subscription.subscriber;
    }
    return std::nullopt;
  }

  // Marks a subscription just taken out of the list; the subscriber when no
  // delivery is calling it, else the release goes to the last such delivery.
  std::optional<Subscriber> MarkRemovedLocked(Subscription& subscription)
      REQUIRES(mutex) {
    subscription.removed = true;
    if (subscription.dispatch_count == 0) {
      return subscription.subscriber;
    }
    subscription.release_pending = true;
    return std::nullopt;
  }

  Mutex mutex;
  // Subscribed subscriptions in insertion order.
  std::vector<std::shared_ptr<Subscription>> subscriptions GUARDED_BY(mutex);
  // Set when the last subscription is removed; from then on the listener
  // refuses subscriptions and the registry no longer finds it.
  bool stopped GUARDED_BY(mutex) = false;
};

#endif  // NATIVE_KEY_EVENTS_EVENT_LISTENER_H_
