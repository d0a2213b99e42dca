/*
 * Makes immutable key events and runs them through the installed local monitors. Monitors live in
 * one mutex-guarded list in installation order; a pass copies the matching ones out of it and
 * calls their handlers with the mutex free, so a handler may add or remove monitors. A handler is
 * shared between its monitor and the passes using it, and a null handler marks a monitor as
 * removed.
 */
#include "platform/appkit/ns_event.h"

#include <stdio.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

#include "base/mutex.h"
#include "base/no_destructor.h"
#include "base/thread_annotations.h"
#include "platform/appkit/event_monitors.h"

namespace {

constexpr NSEventMask kKeyEventMask =
    NSEventMaskKeyDown | NSEventMaskKeyUp | NSEventMaskFlagsChanged;

std::atomic<size_t> g_misuses{0};

void CountMisuse(const char* message) {
  // Relaxed order is enough: the counter stands alone and no other data is published through it.
  g_misuses.fetch_add(1, std::memory_order_relaxed);
  fprintf(stderr,
          "platform: NSEvent %s sent to a modifier-change event, which the "
          "platform answers with an exception\n",
          message);
}

// The object that addLocalMonitorForEventsMatchingMask returns.
class EventMonitor : public NSObject {
 public:
  // Inside the parentheses the names mean the parameters, which hide the members of the same name.
  EventMonitor(NSEventMask mask, NSEventMonitorHandler handler)
      : mask(mask),
        handler(std::make_shared<NSEventMonitorHandler>(std::move(handler))) {}

  const NSEventMask mask;
  // Shared with the passes that are calling it; reset by removeMonitor.
  std::shared_ptr<NSEventMonitorHandler> handler;

 protected:
  ~EventMonitor() override = default;
};

class MonitorList {
 public:
  NSObject* Add(NSEventMask mask, NSEventMonitorHandler handler)
      EXCLUDES(mutex_) {
    auto* monitor = NSObject::alloc<EventMonitor>(mask, std::move(handler));
    MutexLock lock(&mutex_);
    // The list adopts alloc's reference and is the only owner, so the returned pointer is good
    // until removal unless the caller retains it.
    monitors_.emplace_back(monitor, OwnershipPolicy::kAssume);
    return monitor;
  }

  void Remove(NSObject* monitor) EXCLUDES(mutex_) {
    // Both are declared before the lock is taken and so destroyed after it is released, where
    // destructors of captured objects may use the monitor list again.
    ScopedTypeRef<EventMonitor*> removed;
    std::shared_ptr<NSEventMonitorHandler> handler;
    {
      MutexLock lock(&mutex_);
      auto it = std::find_if(monitors_.begin(), monitors_.end(),
                             [monitor](const ScopedTypeRef<EventMonitor*>& m) {
                               return m.get() == monitor;
                             });
      if (it == monitors_.end()) {
        return;
      }
      removed = std::move(*it);
      monitors_.erase(it);
      // Moving the pointer out leaves the monitor's own handler null, which is what Installed
      // tests, and lets the handler go even if someone still retains the monitor.
      handler = std::move(removed->handler);
    }
    // The handler goes here, outside the lock, unless a pass still calls it.
  }

  std::vector<InstalledEventMonitor> List() EXCLUDES(mutex_) {
    MutexLock lock(&mutex_);
    std::vector<InstalledEventMonitor> list;
    for (const ScopedTypeRef<EventMonitor*>& monitor : monitors_) {
      list.push_back({monitor.get(), monitor->mask});
    }
    return list;
  }

  // The handlers of the monitors that match `type`, in installation order,
  // each with its monitor.
  void Matching(
      NSEventType type,
      std::vector<std::pair<ScopedTypeRef<EventMonitor*>,
                            std::shared_ptr<NSEventMonitorHandler>>>* matching)
      EXCLUDES(mutex_) {
    MutexLock lock(&mutex_);
    for (const ScopedTypeRef<EventMonitor*>& monitor : monitors_) {
      // One bit per type: key down is 10, so its bit is 1 << 10 = 0x400, and a mask of key up
      // alone (0x800) does not match.
      if (monitor->mask & NSEventMaskFromType(type)) {
        matching->emplace_back(monitor, monitor->handler);
      }
    }
  }

  // The monitor's handler while it is installed.
  std::shared_ptr<NSEventMonitorHandler> Handler(NSObject* monitor)
      EXCLUDES(mutex_) {
    MutexLock lock(&mutex_);
    for (const ScopedTypeRef<EventMonitor*>& installed : monitors_) {
      if (installed.get() == monitor) {
        return installed->handler;
      }
    }
    return nullptr;
  }

  bool Installed(EventMonitor* monitor) EXCLUDES(mutex_) {
    MutexLock lock(&mutex_);
    // The list is not searched; the caller must hold a reference, since a removed monitor may have
    // no other owner.
    return monitor->handler != nullptr;
  }

 private:
  Mutex mutex_;
  std::vector<ScopedTypeRef<EventMonitor*>> monitors_ GUARDED_BY(mutex_);
};

MonitorList* Monitors() {
  static NoDestructor<MonitorList> monitors;
  return monitors.get();
}

}  // namespace

NSEvent::NSEvent(NSEventType type,
                 NSEventModifierFlags modifier_flags,
                 NSString* characters,
                 NSString* characters_ignoring_modifiers,
                 bool is_a_repeat,
                 unsigned short key_code)
    : type_(type),
      modifier_flags_(modifier_flags),
      characters_(characters, OwnershipPolicy::kRetain),
      characters_ignoring_modifiers_(characters_ignoring_modifiers,
                                     OwnershipPolicy::kRetain),
      is_a_repeat_(is_a_repeat),
      key_code_(key_code) {}

NSEvent::~NSEvent() = default;

NSEvent* NSEvent::keyEventWithType(NSEventType type,
                                   NSEventModifierFlags modifier_flags,
                                   NSString* characters,
                                   NSString* characters_ignoring_modifiers,
                                   bool is_a_repeat,
                                   unsigned short key_code) {
  NSEvent* event = nullptr;
  switch (type) {
    case NSEventTypeKeyDown:
    case NSEventTypeKeyUp:
      if (!characters || !characters_ignoring_modifiers) {
        return nullptr;
      }
      event =
          alloc<NSEvent>(type, modifier_flags, characters,
                         characters_ignoring_modifiers, is_a_repeat, key_code);
      break;
    case NSEventTypeFlagsChanged:
      event = alloc<NSEvent>(type, modifier_flags, nullptr, nullptr, false,
                             key_code);
      break;
    default:
      return nullptr;
  }
  // Hands alloc's reference to the pool; a caller who needs the event for longer has to retain it.
  event->autorelease();
  return event;
}

NSEventType NSEvent::type() const {
  return type_;
}

NSEventModifierFlags NSEvent::modifierFlags() const {
  return modifier_flags_;
}

unsigned short NSEvent::keyCode() const {
  return key_code_;
}

NSString* NSEvent::characters() const {
  if (type_ == NSEventTypeFlagsChanged) {
    CountMisuse("characters");
    return nullptr;
  }
  return characters_.get();
}

NSString* NSEvent::charactersIgnoringModifiers() const {
  if (type_ == NSEventTypeFlagsChanged) {
    CountMisuse("charactersIgnoringModifiers");
    return nullptr;
  }
  return characters_ignoring_modifiers_.get();
}

bool NSEvent::isARepeat() const {
  if (type_ == NSEventTypeFlagsChanged) {
    CountMisuse("isARepeat");
    return false;
  }
  return is_a_repeat_;
}

NSObject* NSEvent::addLocalMonitorForEventsMatchingMask(
    NSEventMask mask,
    NSEventMonitorHandler handler) {
  // The key mask is 0x400 | 0x800 | 0x1000 = 0x1C00, so a mask of 1 << 1 shares no bit and is
  // refused, while one key bit among others is enough.
  if (!handler || (mask & kKeyEventMask) == 0) {
    return nullptr;
  }
  return Monitors()->Add(mask, std::move(handler));
}

void NSEvent::removeMonitor(NSObject* monitor) {
  Monitors()->Remove(monitor);
}

std::vector<InstalledEventMonitor> InstalledEventMonitors() {
  return Monitors()->List();
}

NSEvent* PassThroughEventMonitors(NSEvent* event) {
  std::vector<std::pair<ScopedTypeRef<EventMonitor*>,
                        std::shared_ptr<NSEventMonitorHandler>>>
      matching;
  // Fixes the pass: a monitor added by a handler first sees a later event, and the held references
  // keep a handler alive while it removes itself.
  Monitors()->Matching(event->type(), &matching);
  for (const auto& [monitor, handler] : matching) {
    // An earlier handler or another thread may have removed this monitor since the copy was made.
    if (!Monitors()->Installed(monitor.get())) {
      continue;
    }
    // Later monitors get the returned event, though they were chosen by the type of the original
    // one.
    event = (*handler)(event);
    if (!event) {
      break;
    }
  }
  return event;
}

NSEvent* CallEventMonitor(NSObject* monitor, NSEvent* event) {
  std::shared_ptr<NSEventMonitorHandler> handler = Monitors()->Handler(monitor);
  // The handler is called without checking the event against the monitor's mask; nil means either
  // not installed or consumed.
  return handler ? (*handler)(event) : nullptr;
}

size_t KeyEventMisuseCount() {
  return g_misuses.load(std::memory_order_relaxed);
}
