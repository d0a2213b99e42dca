#include "platform/testing/key_presses.h"

#include <utility>

#include "base/mutex.h"
#include "base/no_destructor.h"
#include "base/thread_annotations.h"
#include "platform/appkit/event_monitors.h"
#include "platform/dispatch/dispatch.h"

namespace platform_testing {

namespace {

// The application's record of the events it received.
class Application {
 public:
  void Receive(NSEvent* event) EXCLUDES(mutex_) {
    MutexLock lock(&mutex_);
    received_.emplace_back(event, OwnershipPolicy::kRetain);
    ++count_;
    changed_.SignalAll();
  }

  std::vector<ScopedTypeRef<NSEvent*>> Received() EXCLUDES(mutex_) {
    MutexLock lock(&mutex_);
    return received_;
  }

  std::vector<ScopedTypeRef<NSEvent*>> Take() EXCLUDES(mutex_) {
    MutexLock lock(&mutex_);
    return std::exchange(received_, {});
  }

  uint64_t Count() EXCLUDES(mutex_) {
    MutexLock lock(&mutex_);
    return count_;
  }

  bool WaitFor(uint64_t count, std::chrono::milliseconds timeout)
      EXCLUDES(mutex_) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    MutexLock lock(&mutex_);
    while (count_ < count) {
      if (!changed_.WaitUntil(&mutex_, deadline) && count_ < count) {
        return false;
      }
    }
    return true;
  }

 private:
  Mutex mutex_;
  CondVar changed_;
  std::vector<ScopedTypeRef<NSEvent*>> received_ GUARDED_BY(mutex_);
  uint64_t count_ GUARDED_BY(mutex_) = 0;
};

Application* TheApplication() {
  static NoDestructor<Application> application;
  return application.get();
}

}  // namespace

ScopedTypeRef<NSEvent*> NewKeyEvent(const KeyEventFields& fields) {
  NSEvent* event = NSEvent::keyEventWithType(
      fields.type, fields.modifier_flags,
      NSString::stringWithUTF8String(fields.characters),
      NSString::stringWithUTF8String(fields.characters_ignoring_modifiers),
      fields.is_a_repeat, fields.key_code);
  return ScopedTypeRef<NSEvent*>(event, OwnershipPolicy::kRetain);
}

void PostKeyEvent(NSEvent* event) {
  dispatch_async(
      dispatch_get_main_queue(),
      [posted = ScopedTypeRef<NSEvent*>(event, OwnershipPolicy::kRetain)] {
        NSEvent* result = PassThroughEventMonitors(posted.get());
        if (result) {
          TheApplication()->Receive(result);
        }
      });
}

std::vector<ScopedTypeRef<NSEvent*>> ReceivedKeyEvents() {
  return TheApplication()->Received();
}

uint64_t ReceivedKeyEventCount() {
  return TheApplication()->Count();
}

std::vector<ScopedTypeRef<NSEvent*>> TakeReceivedKeyEvents() {
  return TheApplication()->Take();
}

bool WaitForReceivedKeyEvents(uint64_t count,
                              std::chrono::milliseconds timeout) {
  return TheApplication()->WaitFor(count, timeout);
}

std::vector<EventMonitorInfo> InstalledEventMonitors() {
  std::vector<EventMonitorInfo> list;
  for (const InstalledEventMonitor& monitor : ::InstalledEventMonitors()) {
    list.push_back({monitor.monitor, monitor.mask});
  }
  return list;
}

NSEvent* CallEventMonitor(NSObject* monitor, NSEvent* event) {
  return ::CallEventMonitor(monitor, event);
}

size_t KeyEventMisuses() {
  return KeyEventMisuseCount();
}

}  // namespace platform_testing
