/*
 * Runs posted blocks one at a time, in order, on a detached thread. Post numbers each block and
 * wakes Run; Run counts finished blocks in last_ran_, so WaitUntilRun only compares two numbers.
 */
#include "platform/dispatch/serial_queue.h"

#include <thread>
#include <utility>

#include "platform/foundation/autorelease_pool.h"

SerialQueue::SerialQueue(std::function<void()> on_thread_start) {
  std::thread(&SerialQueue::Run, this, std::move(on_thread_start)).detach();
}

uint64_t SerialQueue::Post(std::function<void()> block) {
  MutexLock lock(&mutex_);
  blocks_.push_back(std::move(block));
  posted_.Signal();
  return ++last_posted_;
}

uint64_t SerialQueue::LastPosted() {
  MutexLock lock(&mutex_);
  return last_posted_;
}

bool SerialQueue::WaitUntilRun(uint64_t sequence,
                               std::chrono::steady_clock::time_point deadline) {
  MutexLock lock(&mutex_);
  while (last_ran_ < sequence) {
    // A timed-out wait still succeeds if the block finished just then, hence the second check.
    if (!ran_.WaitUntil(&mutex_, deadline) && last_ran_ < sequence) {
      return false;
    }
  }
  return true;
}

void SerialQueue::Run(std::function<void()> on_thread_start) {
  on_thread_start();
  for (;;) {
    std::function<void()> block;
    {
      MutexLock lock(&mutex_);
      while (blocks_.empty()) {
        posted_.Wait(&mutex_);
      }
      // Moved out so that the block runs without the mutex and may itself call Post.
      block = std::move(blocks_.front());
      blocks_.pop_front();
    }
    void* pool = objc_autoreleasePoolPush();
    block();
    // What the block captured is released before it counts as run.
    block = nullptr;
    objc_autoreleasePoolPop(pool);
    MutexLock lock(&mutex_);
    ++last_ran_;
    ran_.SignalAll();
  }
}
