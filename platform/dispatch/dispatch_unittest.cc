/*
 * Exercises the main queue, run-once predicates and the global pool through the dispatch calls,
 * with helpers that wait for a queue to drain. Where blocks capture locals by reference, the wait
 * has to come before the results are read and the locals go away. Counters that pool blocks change
 * are atomic, as those blocks may run at once.
 */
#include "platform/dispatch/dispatch.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "base/testing/wait_until.h"
#include "gtest/gtest.h"
#include "platform/foundation/ns_object.h"
#include "platform/testing/global_queue.h"
#include "platform/testing/main_thread.h"

using base_testing::WaitUntil;

namespace {

using platform_testing::MainThreadPause;
using platform_testing::OnGlobalQueueThread;
using platform_testing::RunOnMainThread;
using platform_testing::WaitForGlobalQueue;
using platform_testing::WaitForMainQueue;

TEST(MainQueueTest, RunsBlocksOnTheMainThreadInPostingOrder) {
  constexpr int kThreads = 3;
  constexpr int kBlocksPerThread = 200;
  // Written only on the main thread.
  std::vector<int> ran;
  std::atomic<int> off_main{0};
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([t, &ran, &off_main] {
      for (int i = 0; i < kBlocksPerThread; ++i) {
        dispatch_async(dispatch_get_main_queue(), [t, i, &ran, &off_main] {
          off_main += pthread_main_np() != 1;
          // Packs poster and position into one number: block 5 of poster 2 is 2 x 200 + 5 = 405,
          // which the check below splits again.
          ran.push_back(t * kBlocksPerThread + i);
        });
      }
    });
  }
  for (std::thread& poster : posters) {
    // Once the joins return, all 600 blocks are posted, so the wait that follows covers them.
    poster.join();
  }
  ASSERT_TRUE(WaitForMainQueue());
  EXPECT_EQ(0, pthread_main_np());
  EXPECT_EQ(0, off_main.load());
  ASSERT_EQ(size_t{kThreads * kBlocksPerThread}, ran.size());
  // Each poster's blocks ran in the order it posted them.
  std::vector<int> next(kThreads, 0);
  for (int value : ran) {
    int t = value / kBlocksPerThread;
    // Blocks of different posters may interleave, so the order is checked for each poster
    // separately.
    EXPECT_EQ(next[t], value % kBlocksPerThread);
    next[t] = value % kBlocksPerThread + 1;
  }
}

TEST(MainQueueTest, BlockPostedFromTheMainThreadRunsAfterTheCurrentOne) {
  std::vector<int> order;
  RunOnMainThread([&order] {
    // Posted before 1 is recorded, but it cannot start until the running block ends, so 2 comes
    // second.
    dispatch_async(dispatch_get_main_queue(), [&order] { order.push_back(2); });
    order.push_back(1);
  });
  ASSERT_TRUE(WaitForMainQueue());
  EXPECT_EQ((std::vector<int>{1, 2}), order);
}

TEST(MainQueueTest, WaitReturnsAfterTheBlocksAndWhatTheyCapturedAreGone) {
  auto captured = std::make_shared<int>(0);
  for (int i = 0; i < 10; ++i) {
    dispatch_async(dispatch_get_main_queue(), [captured] { ++*captured; });
  }
  ASSERT_TRUE(WaitForMainQueue());
  EXPECT_EQ(10, *captured);
  // Only the test's own pointer is left, which shows that the ten closures are destroyed.
  EXPECT_EQ(1, captured.use_count());
}

class Tracked : public NSObject {
 public:
  explicit Tracked(std::atomic<int>* deallocations)
      : deallocations_(deallocations) {}

 protected:
  ~Tracked() override { ++*deallocations_; }

 private:
  std::atomic<int>* const deallocations_;
};

TEST(MainQueueTest, EachBlockHasItsOwnAutoreleasePool) {
  std::atomic<int> deallocations{0};
  dispatch_async(dispatch_get_main_queue(), [&deallocations] {
    // The pool takes over the only reference, so the count reaches 1 only if a pool has been
    // drained by the time the wait returns.
    NSObject::alloc<Tracked>(&deallocations)->autorelease();
  });
  ASSERT_TRUE(WaitForMainQueue());
  EXPECT_EQ(1, deallocations.load());
}

TEST(MainQueueTest, PauseHoldsLaterBlocksUntilResumed) {
  std::atomic<bool> ran{false};
  {
    MainThreadPause pause;
    dispatch_async(dispatch_get_main_queue(), [&ran] { ran = true; });
    // The main thread is inside the pause's block, so this cannot have run.
    EXPECT_FALSE(ran.load());
  }
  ASSERT_TRUE(WaitForMainQueue());
  EXPECT_TRUE(ran.load());
}

TEST(MainQueueTest, WaitingOnTheMainThreadFails) {
  bool waited = true;
  // A block that waited for its own serial queue to drain would be waiting for itself, so the
  // helper must report failure.
  RunOnMainThread([&waited] { waited = WaitForMainQueue(); });
  EXPECT_FALSE(waited);
}

TEST(DispatchOnceTest, RunsOnceAndEveryCallerSeesItFinished) {
  static dispatch_once_t predicate = 0;
  std::atomic<int> calls{0};
  std::atomic<bool> finished{false};
  std::atomic<int> saw_unfinished{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      dispatch_once(&predicate, [&] {
        ++calls;
        // Yielding before finished is set gives other threads a chance to arrive while the call is
        // still running.
        std::this_thread::yield();
        finished = true;
      });
      // Read after dispatch_once returns: false here would mean that a caller got away before the
      // one call finished.
      saw_unfinished += !finished.load();
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(1, calls.load());
  EXPECT_EQ(0, saw_unfinished.load());
  EXPECT_EQ(kDispatchOnceDone, predicate);
}

TEST(GlobalQueueTest, RunsBlocksOnPoolThreadsAndWaitsForAllPostedBefore) {
  constexpr int kBlocks = 100;
  auto captured = std::make_shared<int>(0);
  std::atomic<int> ran{0};
  std::atomic<int> elsewhere{0};
  for (int i = 0; i < kBlocks; ++i) {
    dispatch_async(
        dispatch_get_global_queue(0, 0), [captured, &ran, &elsewhere] {
          elsewhere += pthread_main_np() == 1 || !OnGlobalQueueThread();
          ++ran;
        });
  }
  ASSERT_TRUE(WaitForGlobalQueue());
  EXPECT_EQ(kBlocks, ran.load());
  EXPECT_EQ(0, elsewhere.load());
  // Every block and what it captured are gone by then.
  EXPECT_EQ(1, captured.use_count());
  EXPECT_FALSE(OnGlobalQueueThread());
}

TEST(GlobalQueueTest, BlocksRunAtTheSameTime) {
  // Each block waits for the other to start: only a pool that runs them at
  // once lets both finish.
  std::atomic<int> started{0};
  std::atomic<int> saw_other{0};
  for (int i = 0; i < 2; ++i) {
    dispatch_async(dispatch_get_global_queue(0, 0), [&started, &saw_other] {
      ++started;
      // If blocks ran one at a time, started would stay at 1 for as long as the first one waits.
      saw_other += WaitUntil([&started] { return started.load() == 2; });
    });
  }
  ASSERT_TRUE(WaitForGlobalQueue());
  EXPECT_EQ(2, saw_other.load());
}

TEST(GlobalQueueTest, WaitCoversABlockThatIsStillRunning) {
  std::atomic<bool> running{false};
  std::atomic<bool> release{false};
  std::atomic<bool> finished{false};
  dispatch_async(dispatch_get_global_queue(0, 0), [&] {
    running = true;
    // Holds the block open, so that the short wait below meets a block that has started but not
    // finished.
    WaitUntil([&release] { return release.load(); });
    finished = true;
  });
  ASSERT_TRUE(WaitUntil([&running] { return running.load(); }));
  // Still running: a short wait gives up.
  EXPECT_FALSE(WaitForGlobalQueue(std::chrono::milliseconds(1)));
  // Must precede the second wait, which would otherwise wait for a block that is itself waiting
  // for the test.
  release = true;
  ASSERT_TRUE(WaitForGlobalQueue());
  EXPECT_TRUE(finished.load());
}

TEST(GlobalQueueTest, ReservedFlagsYieldNoQueue) {
  EXPECT_NE(nullptr, dispatch_get_global_queue(0, 0));
  // Different identifiers give the same handle, as the identifier is not consulted.
  EXPECT_EQ(dispatch_get_global_queue(0, 0), dispatch_get_global_queue(-2, 0));
  EXPECT_EQ(nullptr, dispatch_get_global_queue(0, 1));
}

TEST(GlobalQueueTest, WaitingOnAPoolThreadFails) {
  // Starting at -1 tells a block that never ran from one whose wait failed (0) or succeeded (1).
  std::atomic<int> waited{-1};
  dispatch_async(dispatch_get_global_queue(0, 0),
                 [&waited] { waited = WaitForGlobalQueue() ? 1 : 0; });
  ASSERT_TRUE(WaitForGlobalQueue());
  EXPECT_EQ(0, waited.load());
}

}  // namespace
