// Test controls of the global queues' thread pool.

#ifndef PLATFORM_TESTING_GLOBAL_QUEUE_H_
#define PLATFORM_TESTING_GLOBAL_QUEUE_H_

#include <chrono>

#include "platform/testing/main_thread.h"

namespace platform_testing {

// Waits until every block posted to a global queue before this call has run
// and been destroyed, on whichever pool thread. False when that has not
// happened within `timeout`, or when called on a pool thread (which could
// be waiting for itself).
[[nodiscard]] bool WaitForGlobalQueue(
    std::chrono::milliseconds timeout = kMainThreadTimeout);

// Whether the calling thread is one of the global queues' pool.
bool OnGlobalQueueThread();

}  // namespace platform_testing

#endif  // PLATFORM_TESTING_GLOBAL_QUEUE_H_
