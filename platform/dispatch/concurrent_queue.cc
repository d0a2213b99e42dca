/*
 * Runs posted blocks on detached threads that share one mutex-guarded queue. Posting numbers a
 * block, queues it and wakes a thread, which runs the block outside the lock and then takes its
 * number out of the unfinished set. Waiters watch the smallest number in that set, because blocks
 * may finish out of order.
 */
#include "platform/dispatch/concurrent_queue.h"

#include <thread>

#include "base/no_destructor.h"
#include "platform/foundation/autorelease_pool.h"

namespace {

thread_local bool t_on_pool_thread = false;

// A few threads, as the platform's pool has several per priority; enough
// for blocks that run at the same time.
constexpr size_t kGlobalQueueThreads = 4;

}  // namespace

ConcurrentQueue::ConcurrentQueue(size_t thread_count) {
  for (size_t i = 0; i < thread_count; ++i) {
    std::thread(&ConcurrentQueue::Run, this).detach();
  }
}

uint64_t ConcurrentQueue::Post(std::function<void()> block) {
  MutexLock lock(&mutex_);
  uint64_t sequence = ++last_posted_;
  blocks_.emplace_back(sequence, std::move(block));
  unfinished_.insert(sequence);
  posted_.Signal();
  return sequence;
}

uint64_t ConcurrentQueue::LastPosted() {
  MutexLock lock(&mutex_);
  return last_posted_;
}

bool ConcurrentQueue::WaitUntilRun(
    uint64_t sequence,
    std::chrono::steady_clock::time_point deadline) {
  MutexLock lock(&mutex_);
  // The set is sorted, so its first element is the oldest unfinished block: with 3 and 5 left, a
  // wait for 4 goes on and a wait for 2 returns.
  while (!unfinished_.empty() && *unfinished_.begin() <= sequence) {
    // After a timeout the condition is tested once more, so blocks that finished just at the
    // deadline still count.
    if (!finished_.WaitUntil(&mutex_, deadline) && !unfinished_.empty() &&
        *unfinished_.begin() <= sequence) {
      return false;
    }
  }
  return true;
}

bool ConcurrentQueue::OnPoolThread() {
  return t_on_pool_thread;
}

void ConcurrentQueue::Run() {
  t_on_pool_thread = true;
  for (;;) {
    std::pair<uint64_t, std::function<void()>> block;
    {
      // The lock ends with this scope, before the block runs, so the block may itself post here
      // and other threads can take work.
      MutexLock lock(&mutex_);
      while (blocks_.empty()) {
        posted_.Wait(&mutex_);
      }
      block = std::move(blocks_.front());
      blocks_.pop_front();
    }
    void* pool = objc_autoreleasePoolPush();
    block.second();
    // What the block captured is released before it counts as run.
    block.second = nullptr;
    objc_autoreleasePoolPop(pool);
    MutexLock lock(&mutex_);
    unfinished_.erase(block.first);
    // Wakes all waiters, since each may be waiting for a different number.
    finished_.SignalAll();
  }
}

ConcurrentQueue* GlobalConcurrentQueue() {
  static NoDestructor<ConcurrentQueue> queue(kGlobalQueueThreads);
  return queue.get();
}
