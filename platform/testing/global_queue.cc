/*
 * Waits on, and identifies, the thread pool behind the global queues.
 */
#include "platform/testing/global_queue.h"

#include "platform/dispatch/concurrent_queue.h"

namespace platform_testing {

bool WaitForGlobalQueue(std::chrono::milliseconds timeout) {
  if (ConcurrentQueue::OnPoolThread()) {
    return false;
  }
  ConcurrentQueue* queue = GlobalConcurrentQueue();
  // LastPosted() is read once, so blocks posted during the wait do not lengthen it.
  return queue->WaitUntilRun(queue->LastPosted(),
                             std::chrono::steady_clock::now() + timeout);
}

bool OnGlobalQueueThread() {
  return ConcurrentQueue::OnPoolThread();
}

}  // namespace platform_testing
