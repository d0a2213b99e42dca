// The stand-in's serial queue: one thread that runs posted blocks in order.
// The main queue is one; the test controls of platform/testing/ wait on it.

#ifndef PLATFORM_DISPATCH_SERIAL_QUEUE_H_
#define PLATFORM_DISPATCH_SERIAL_QUEUE_H_

#include <stdint.h>

#include <chrono>
#include <deque>
#include <functional>

#include "base/mutex.h"
#include "base/thread_annotations.h"

// Thread-safe. The thread starts with the queue and runs until the process
// ends; the queue must therefore never be destroyed.
class SerialQueue {
 public:
  // `on_thread_start` runs first on the queue's thread.
  explicit SerialQueue(std::function<void()> on_thread_start);
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  // Appends `block` and returns its sequence number; the first block is 1.
  uint64_t Post(std::function<void()> block);
  // The sequence number of the last block posted so far, 0 before any.
  uint64_t LastPosted();
  // Waits until every block up to `sequence` has run and been destroyed.
  // False when that has not happened by `deadline`.
  bool WaitUntilRun(uint64_t sequence,
                    std::chrono::steady_clock::time_point deadline);

 private:
  void Run(std::function<void()> on_thread_start);

  Mutex mutex_;
  CondVar posted_;
  CondVar ran_;
  std::deque<std::function<void()>> blocks_ GUARDED_BY(mutex_);
  uint64_t last_posted_ GUARDED_BY(mutex_) = 0;
  uint64_t last_ran_ GUARDED_BY(mutex_) = 0;
};

// The main queue's SerialQueue.
SerialQueue* MainSerialQueue();

#endif  // PLATFORM_DISPATCH_SERIAL_QUEUE_H_
