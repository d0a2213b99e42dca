// The stand-in's concurrent queue: a small pool of threads that start posted
// blocks in posting order and may run several at once. The global queues
// are one; the test controls of platform/testing/ wait on it.

#ifndef PLATFORM_DISPATCH_CONCURRENT_QUEUE_H_
#define PLATFORM_DISPATCH_CONCURRENT_QUEUE_H_

#include <stddef.h>
#include <stdint.h>

#include <chrono>
#include <deque>
#include <functional>
#include <set>
#include <utility>

#include "base/mutex.h"
#include "base/thread_annotations.h"

// Thread-safe. The threads start with the queue and run until the process
// ends; the queue must therefore never be destroyed.
class ConcurrentQueue {
 public:
  explicit ConcurrentQueue(size_t thread_count);
  ConcurrentQueue(const ConcurrentQueue&) = delete;
  ConcurrentQueue& operator=(const ConcurrentQueue&) = delete;

  // Appends `block` and returns its sequence number; the first block is 1.
  uint64_t Post(std::function<void()> block) EXCLUDES(mutex_);
  // The sequence number of the last block posted so far, 0 before any.
  uint64_t LastPosted() EXCLUDES(mutex_);
  // Waits until every block up to `sequence` has run and been destroyed,
  // whichever thread ran it. False when that has not happened by `deadline`.
  bool WaitUntilRun(uint64_t sequence,
                    std::chrono::steady_clock::time_point deadline)
      EXCLUDES(mutex_);
  // Whether the calling thread is one of the pool's.
  static bool OnPoolThread();

 private:
  void Run() EXCLUDES(mutex_);

  Mutex mutex_;
  CondVar posted_;
  CondVar finished_;
  // Waiting blocks with their sequence numbers, oldest first.
  std::deque<std::pair<uint64_t, std::function<void()>>> blocks_
      GUARDED_BY(mutex_);
  // Sequence numbers of blocks posted and not yet finished (waiting or
  // running).
  std::set<uint64_t> unfinished_ GUARDED_BY(mutex_);
  uint64_t last_posted_ GUARDED_BY(mutex_) = 0;
};

// The queue behind every dispatch_get_global_queue.
ConcurrentQueue* GlobalConcurrentQueue();

#endif  // PLATFORM_DISPATCH_CONCURRENT_QUEUE_H_
