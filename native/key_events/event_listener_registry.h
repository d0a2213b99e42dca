// The process-wide map from listener key to the one installed listener that
// holds the key's subscriptions.

#ifndef NATIVE_KEY_EVENTS_EVENT_LISTENER_REGISTRY_H_
#define NATIVE_KEY_EVENTS_EVENT_LISTENER_REGISTRY_H_

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/mutex.h"
#include "base/no_destructor.h"
#include "base/thread_annotations.h"
#include "native/key_events/event_listener.h"

// `Listener` is a concrete EventListener. The first subscription of a key
// makes a listener with the caller's factory, starts it and installs it;
// later ones join it; removing the key's last subscription takes the
// listener out and stops it; it is destroyed, as `Listener`, when its last
// shared pointer goes. A key has at most one installed listener; for a short
// time a stopped predecessor, or a started listener that lost a concurrent
// Add(), may still be alive beside it.
//
// Add() and Remove() may be called from any thread, at the same time for the
// same key, and from inside a delivery. The factory, Start(), Stop(),
// ReleaseSubscriber() and listener destructors run with no lock held; under
// the registry's mutex only a listener's AddSubscription() and IsStopped()
// run, so the registry's mutex is always taken before a listener's.
template <typename Listener>
class EventListenerRegistry {
 public:
  using Subscriber = typename Listener::Subscriber;
  // Makes a new listener that is not started yet; the registry owns it. Add()
  // calls it at most once, synchronously on the caller's thread and with no
  // lock held, so it may capture the caller's arguments by reference. It
  // must return a listener.
  using ListenerFactory = std::function<std::unique_ptr<Listener>()>;

  // The process-wide registry of `Listener`, made on the first call
  // (thread-safe) and never destroyed.
  static EventListenerRegistry* Get() {
    static NoDestructor<EventListenerRegistry> instance;
    return instance.get();
  }

  EventListenerRegistry() = default;
  EventListenerRegistry(const EventListenerRegistry&) = delete;
  EventListenerRegistry& operator=(const EventListenerRegistry&) = delete;

  // Subscribes `subscriber` under `key` and `name`. From here on the
  // subscriber is the registry's: subscribed, or released when the new
  // listener fails to start. Returns the listener that now holds the
  // subscription, or null after such a failure.
  std::shared_ptr<Listener> Add(int64_t key,
                                const ListenerFactory& factory,
                                Subscriber subscriber,
                                const std::string& name) EXCLUDES(mutex) {
    // Listeners found stopped and detached on the way: one in phase 1, one
    // in phase 3. Stopped after the new listener is installed.
    std::shared_ptr<Listener> to_stop[2];
    int to_stop_count = 0;

    // Phase 1: join the installed listener, unless it has stopped.
    {
      MutexLock lock(&mutex);
      auto entry = listeners.find(key);
      if (entry != listeners.end()) {
        if (entry->second->AddSubscription(subscriber, name)) {
          return entry->second;
        }
        to_stop[to_stop_count++] = DetachLocked(entry);
      }
    }

    // Phase 2: make and start a listener with no lock held.
    std::shared_ptr<Listener> created(factory().release(), &DestroyListener);
    if (!created->Start()) {
      created->ReleaseSubscriber(subscriber);
      created->Stop();
      for (int i = 0; i < to_stop_count; ++i) {
        to_stop[i]->Stop();
      }
      return nullptr;
    }

    // Phase 3: install it, unless another Add() installed one meanwhile;
    // the listener installed first stays.
    std::shared_ptr<Listener> result;
    {
      MutexLock lock(&mutex);
      auto entry = listeners.find(key);
      if (entry != listeners.end()) {
        if (entry->second->AddSubscription(subscriber, name)) {
          result = entry->second;
        } else {
          to_stop[to_stop_count++] = DetachLocked(entry);
        }
      }
      if (!result) {
        // Accepted: nothing can remove a subscription from a listener that
        // is not installed.
        created->AddSubscription(subscriber, name);
        listeners.emplace(key, created);
        result = created;
      }
    }

    // Phase 4: stop, with no lock held, what was detached and a new listener
    // that lost; then drop them (the loser first), which destroys each one
    // whose last reference this was.
    for (int i = 0; i < to_stop_count; ++i) {
      to_stop[i]->Stop();
    }
    if (result != created) {
      created->Stop();
    }
    created.reset();
    for (int i = 0; i < to_stop_count; ++i) {
      to_stop[i].reset();
    }
    return result;
  }

  // Removes the first subscription named `name` under `key`, and ends the
  // key's listener when that was its last one. Nothing when the key has no
  // live listener or its listener holds no such name. The removed
  // subscriber is released before the listener is stopped; when a delivery
  // is calling it, that delivery releases it after the call.
  void Remove(const std::string& name, int64_t key) EXCLUDES(mutex) {
    std::shared_ptr<Listener> listener = Find(key);
    if (!listener) {
      return;
    }
    RemoveSubscriptionResult<Subscriber> removal =
        listener->RemoveSubscription(name);
    if (!removal.removed) {
      return;
    }
    if (removal.now_empty) {
      MutexLock lock(&mutex);
      auto entry = listeners.find(key);
      // An Add() may have replaced the stopped listener meanwhile; then the
      // entry is not this call's to touch.
      if (entry != listeners.end() && entry->second == listener) {
        // Not the last reference: `listener` keeps it alive past the lock.
        DetachLocked(entry);
      }
    }
    if (removal.subscriber_to_release) {
      listener->ReleaseSubscriber(*removal.subscriber_to_release);
    }
    if (removal.now_empty) {
      listener->Stop();
    }
  }

  // The key's installed listener, or null when there is none or it has
  // stopped.
  std::shared_ptr<Listener> Find(int64_t key) EXCLUDES(mutex) {
    MutexLock lock(&mutex);
    auto entry = listeners.find(key);
    if (entry == listeners.end() || entry->second->IsStopped()) {
      return nullptr;
    }
    return entry->second;
  }

 private:
  using ListenerMap = std::unordered_map<int64_t, std::shared_ptr<Listener>>;

  // Takes an installed listener out of the map and hands over the map's
  // reference to it.
  std::shared_ptr<Listener> DetachLocked(typename ListenerMap::iterator entry)
      REQUIRES(mutex) {
    std::shared_ptr<Listener> listener = std::move(entry->second);
    listeners.erase(entry);
    return listener;
  }

  // The deleter of every listener's shared pointers: destroys the listener
  // as its concrete type, on the thread that dropped the last reference.
  static void DestroyListener(Listener* listener) { delete listener; }

  Mutex mutex;
  ListenerMap listeners GUARDED_BY(mutex);
};

#endif  // NATIVE_KEY_EVENTS_EVENT_LISTENER_REGISTRY_H_
