/*
 * Keeps the application's two process-wide records, the open windows and the events sent to it,
 * each behind its own mutex. NSApplication and the free functions below are thin fronts: windows()
 * copies the list into an array, and sendEvent appends to the record that the counting, taking and
 * waiting functions read. References taken out of the window list are released after its mutex is
 * unlocked.
 */
#include "platform/appkit/ns_application.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/mutex.h"
#include "base/no_destructor.h"
#include "base/thread_annotations.h"
#include "platform/appkit/ns_application_internal.h"
#include "platform/appkit/ns_window.h"
#include "platform/foundation/tree_children.h"

namespace {

struct WindowList {
  Mutex mutex;
  std::vector<ScopedTypeRef<NSWindow*>> windows GUARDED_BY(mutex);
};

WindowList& GetWindowList() {
  static NoDestructor<WindowList> list;
  return *list;
}

// What sendEvent received.
class EventRecord {
 public:
  void Receive(NSEvent* event) EXCLUDES(mutex_) {
    MutexLock lock(&mutex_);
    received_.emplace_back(event, OwnershipPolicy::kRetain);
    // Kept apart from received_.size(), which Take sets back to zero, so counts read earlier stay
    // comparable.
    ++count_;
    // Waiters may want different counts, so all of them have to look again.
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
    // Fixed once, so wakeups for events short of `count` do not extend the wait.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    MutexLock lock(&mutex_);
    while (count_ < count) {
      // An event may arrive just as the time runs out, so the count decides: waiting for 3 with
      // count_ at 3 succeeds even after a timeout.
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

EventRecord& GetEventRecord() {
  static NoDestructor<EventRecord> record;
  return *record;
}

}  // namespace

NSApplication* NSApp = NSApplication::sharedApplication();

NSApplication::NSApplication() {
  MakeConstant();
}

NSApplication::~NSApplication() = default;

NSApplication* NSApplication::sharedApplication() {
  // Constant, so never deleted: the pointer stays valid through exit.
  static NSApplication* const application = alloc<NSApplication>();
  return application;
}

NSArray* NSApplication::windows() const {
  WindowList& list = GetWindowList();
  MutexLock lock(&list.mutex);
  // Built under the lock, so the array cannot mix states from before and after a change.
  return ArrayOfChildren(list.windows);
}

void NSApplication::sendEvent(NSEvent* event) {
  GetEventRecord().Receive(event);
}

void OpenApplicationWindow(NSWindow* window) {
  ScopedTypeRef<NSWindow*> reference(window, OwnershipPolicy::kRetain);
  WindowList& list = GetWindowList();
  MutexLock lock(&list.mutex);
  // A window opened twice keeps its first place and a single reference.
  for (const ScopedTypeRef<NSWindow*>& open : list.windows) {
    if (open.get() == window) {
      return;  // `reference` is dropped after the unlock
    }
  }
  list.windows.push_back(std::move(reference));
}

void CloseApplicationWindow(NSWindow* window) {
  // Outlives the locked block, so if this is the last reference the window is destroyed with the
  // mutex free.
  ScopedTypeRef<NSWindow*> reference;
  WindowList& list = GetWindowList();
  {
    MutexLock lock(&list.mutex);
    auto it = std::find_if(list.windows.begin(), list.windows.end(),
                           [window](const ScopedTypeRef<NSWindow*>& open) {
                             return open.get() == window;
                           });
    if (it == list.windows.end()) {
      return;
    }
    reference = std::move(*it);
    list.windows.erase(it);
  }
}

void CloseAllApplicationWindows() {
  std::vector<ScopedTypeRef<NSWindow*>> windows;
  WindowList& list = GetWindowList();
  {
    MutexLock lock(&list.mutex);
    // Swapping leaves the list empty at once; the releases follow when `windows` goes out of
    // scope.
    windows.swap(list.windows);
  }
}

size_t ApplicationWindowCount() {
  WindowList& list = GetWindowList();
  MutexLock lock(&list.mutex);
  return list.windows.size();
}

std::vector<ScopedTypeRef<NSEvent*>> ApplicationReceivedEvents() {
  return GetEventRecord().Received();
}

std::vector<ScopedTypeRef<NSEvent*>> TakeApplicationReceivedEvents() {
  return GetEventRecord().Take();
}

uint64_t ApplicationReceivedEventCount() {
  return GetEventRecord().Count();
}

bool WaitForApplicationReceivedEvents(uint64_t count,
                                      std::chrono::milliseconds timeout) {
  return GetEventRecord().WaitFor(count, timeout);
}
