#include "native/shared_memory/recursive_mutex.h"

#include <thread>
#include <vector>

#include "gtest/gtest.h"

namespace {

// Takes `mutex` twice on this thread, which the static analysis cannot model
// for a recursive lock.
void IncrementTwiceLocked(RecursiveMutex* mutex,
                          int* counter) NO_THREAD_SAFETY_ANALYSIS {
  RecursiveMutexLock outer(mutex);
  RecursiveMutexLock inner(mutex);
  ++*counter;
}

TEST(RecursiveMutexTest, HolderMayLockAgain) {
  std::unique_ptr<RecursiveMutex> mutex = CreateRecursiveMutex();
  int counter = 0;
  IncrementTwiceLocked(mutex.get(), &counter);
  EXPECT_EQ(1, counter);
  // Fully released: another thread can take it.
  std::thread other([&] { IncrementTwiceLocked(mutex.get(), &counter); });
  other.join();
  EXPECT_EQ(2, counter);
}

TEST(RecursiveMutexTest, ExcludesOtherThreads) {
  std::unique_ptr<RecursiveMutex> mutex = CreateRecursiveMutex();
  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        IncrementTwiceLocked(mutex.get(), &counter);
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(40000, counter);
}

}  // namespace
