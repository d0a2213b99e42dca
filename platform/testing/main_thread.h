// Test controls of the AppKit main thread and its queue.

#ifndef PLATFORM_TESTING_MAIN_THREAD_H_
#define PLATFORM_TESTING_MAIN_THREAD_H_

#include <chrono>
#include <functional>
#include <memory>

#include "base/mutex.h"
#include "base/thread_annotations.h"
#include "platform/foundation/ns_object.h"
#include "platform/foundation/scoped_typeref.h"

namespace platform_testing {

// How long the controls wait for the main thread before they give up: far
// longer than any test's main-queue work, sanitizers included.
inline constexpr std::chrono::seconds kMainThreadTimeout{30};

// Runs `closure` on the main thread, after every block posted before, and
// returns once it has run. On the main thread itself it runs at once. A main
// thread that does not get to it within kMainThreadTimeout aborts the
// process (the closure may refer to the caller's stack).
void RunOnMainThread(std::function<void()> closure);

// Waits until every block posted to the main queue before this call has run
// and been destroyed. False when that has not happened within `timeout`, or
// when called on the main thread (which cannot wait for itself).
[[nodiscard]] bool WaitForMainQueue(
    std::chrono::milliseconds timeout = kMainThreadTimeout);

// Drops one reference of `object` on the main thread, after every block
// posted before, and returns once it has: views must be released there. On
// the main thread itself at once. Not while a MainThreadPause holds the main
// thread.
void ReleaseOnMainThread(const NSObject* object);

// A ScopedTypeRef that drops its reference with ReleaseOnMainThread: a test's
// own reference to a view.
template <typename T>
struct MainThreadReleaseTraits {
  static constexpr T InvalidValue() { return nullptr; }
  static void Retain(T object) { object->retain(); }
  static void Release(T object) { ReleaseOnMainThread(object); }
};
template <typename T>
using MainThreadRef = ScopedTypeRef<T, MainThreadReleaseTraits<T>>;

// Holds the main thread inside one block, so that a test can post work and
// see that it has not run yet. The constructor returns once the main thread
// is held; Resume() or the destructor lets it go on. The main thread goes on
// by itself after kMainThreadTimeout, so that a failing test cannot hang.
// Not for use on the main thread.
class MainThreadPause {
 public:
  MainThreadPause();
  MainThreadPause(const MainThreadPause&) = delete;
  MainThreadPause& operator=(const MainThreadPause&) = delete;
  ~MainThreadPause();

  void Resume();

 private:
  struct State {
    Mutex mutex;
    CondVar changed;
    bool holding GUARDED_BY(mutex) = false;
    bool resumed GUARDED_BY(mutex) = false;
  };
  // Shared with the block, which may outlive a pause that gave up waiting.
  std::shared_ptr<State> state_;
};

}  // namespace platform_testing

#endif  // PLATFORM_TESTING_MAIN_THREAD_H_
