/*
 * Runs closures on the main thread, waits for its queue and holds it still. Waiting relies on
 * sequence numbers: Post returns one, and WaitUntilRun blocks until the queue has passed it.
 * MainThreadPause instead shares two flags with a block it posts: `holding` tells the constructor
 * that the block is running, and `resumed` tells the block to end.
 */
#include "platform/testing/main_thread.h"

#include <stdio.h>
#include <stdlib.h>

#include <memory>
#include <utility>

#include "platform/dispatch/dispatch.h"
#include "platform/dispatch/serial_queue.h"

namespace platform_testing {

namespace {

std::chrono::steady_clock::time_point Deadline(
    std::chrono::steady_clock::duration timeout) {
  return std::chrono::steady_clock::now() + timeout;
}

}  // namespace

void RunOnMainThread(std::function<void()> closure) {
  if (pthread_main_np() == 1) {
    closure();
    return;
  }
  SerialQueue* queue = MainSerialQueue();
  uint64_t sequence = queue->Post(std::move(closure));
  if (!queue->WaitUntilRun(sequence, Deadline(kMainThreadTimeout))) {
    fprintf(stderr,
            "platform_testing: the main thread did not run a closure "
            "within the timeout\n");
    abort();
  }
}

void ReleaseOnMainThread(const NSObject* object) {
  // The closure captures a bare pointer, so it adds no reference and the release drops the
  // caller's.
  RunOnMainThread([object] { object->release(); });
}

bool WaitForMainQueue(std::chrono::milliseconds timeout) {
  if (pthread_main_np() == 1) {
    return false;
  }
  SerialQueue* queue = MainSerialQueue();
  return queue->WaitUntilRun(queue->LastPosted(), Deadline(timeout));
}

MainThreadPause::MainThreadPause() : state_(std::make_shared<State>()) {
  dispatch_async(dispatch_get_main_queue(), [state = state_] {
    MutexLock lock(&state->mutex);
    state->holding = true;
    state->changed.SignalAll();
    // Fixed before the loop, so that wakeups without `resumed` set do not extend the wait. Waiting
    // gives up the mutex, which lets Resume() take it.
    const auto deadline = Deadline(kMainThreadTimeout);
    while (!state->resumed) {
      if (!state->changed.WaitUntil(&state->mutex, deadline)) {
        break;
      }
    }
    state->holding = false;
  });
  MutexLock lock(&state_->mutex);
  const auto deadline = Deadline(kMainThreadTimeout);
  while (!state_->holding) {
    if (!state_->changed.WaitUntil(&state_->mutex, deadline)) {
      fprintf(stderr,
              "platform_testing: the main thread did not reach the "
              "pause within the timeout\n");
      abort();
    }
  }
}

MainThreadPause::~MainThreadPause() {
  Resume();
}

// Only sets a flag, so the destructor may repeat an earlier call. It does not wait for the main
// thread to leave the block.
void MainThreadPause::Resume() {
  MutexLock lock(&state_->mutex);
  state_->resumed = true;
  state_->changed.SignalAll();
}

}  // namespace platform_testing
