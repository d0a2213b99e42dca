#include "base/mutex.h"

#include "gtest/gtest.h"

namespace {

// Locks `mutex` twice on this thread, as a hook called with its caller's
// lock held would; the analysis would refuse the code, so it is off here.
void LockTwice(Mutex* mutex) NO_THREAD_SAFETY_ANALYSIS {
  mutex->Lock();
  mutex->Lock();
}

TEST(MutexDeathTest, LockingAgainOnTheHoldingThreadEndsTheProcessAtOnce) {
  Mutex mutex;
  EXPECT_DEATH(LockTwice(&mutex),
               "Mutex locked again by the thread that holds it");
}

TEST(MutexDeathTest, ALockTakenBackAfterAWaitIsStillKnown) {
  Mutex mutex;
  CondVar never_signalled;
  EXPECT_DEATH(
      [&]() NO_THREAD_SAFETY_ANALYSIS {
        mutex.Lock();
        never_signalled.WaitUntil(&mutex, std::chrono::steady_clock::now());
        mutex.Lock();
      }(),
      "Mutex locked again by the thread that holds it");
}

}  // namespace
