/*
 * Exercises the pool through Take, Return and IdleCount, telling buffers apart by their data
 * addresses. Comparing addresses is sound only while the earlier buffer is still held or kept,
 * since the allocator may hand a freed address out again. The single-threaded tests cover reuse, a
 * change of size, the limit and a pool that dies first; the last one shares a pool between
 * threads.
 */
#include "native/views/frame_buffer_pool.h"

#include <stdint.h>

#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "gtest/gtest.h"

namespace {

TEST(FrameBufferPoolTest, AReturnedBufferIsTakenAgainForItsSize) {
  std::shared_ptr<FrameBufferPool> pool = FrameBufferPool::Create();
  std::unique_ptr<FrameBuffer> buffer = pool->Take(100000);
  ASSERT_TRUE(buffer);
  EXPECT_EQ(100000u, buffer->size());
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(buffer->data()) % 4096);
  buffer->data()[99999] = 7;
  uint8_t* const data = buffer->data();
  FrameBufferPool::Return(std::move(buffer));
  EXPECT_EQ(1u, pool->IdleCount());

  std::unique_ptr<FrameBuffer> again = pool->Take(100000);
  ASSERT_TRUE(again);
  EXPECT_EQ(data, again->data());
  // The byte written before the return survives, as Take hands a kept buffer out without clearing
  // it.
  EXPECT_EQ(7, again->data()[99999]);
  EXPECT_EQ(0u, pool->IdleCount());
  // Nothing is kept for a size that was not returned: a new buffer.
  std::unique_ptr<FrameBuffer> other = pool->Take(100000);
  ASSERT_TRUE(other);
  EXPECT_NE(data, other->data());
}

TEST(FrameBufferPoolTest, ANewSizeFreesTheKeptBuffers) {
  std::shared_ptr<FrameBufferPool> pool = FrameBufferPool::Create();
  FrameBufferPool::Return(pool->Take(4096));
  // Takes back the buffer that the line above returned, so one buffer is kept, not two.
  FrameBufferPool::Return(pool->Take(4096));
  ASSERT_EQ(1u, pool->IdleCount());
  std::unique_ptr<FrameBuffer> larger = pool->Take(8192);
  ASSERT_TRUE(larger);
  EXPECT_EQ(8192u, larger->size());
  EXPECT_EQ(0u, pool->IdleCount());
}

TEST(FrameBufferPoolTest, KeepsAtMostTheLimitAndTheLatest) {
  std::shared_ptr<FrameBufferPool> pool = FrameBufferPool::Create();
  std::vector<std::unique_ptr<FrameBuffer>> taken;
  std::vector<uint8_t*> data;
  for (size_t i = 0; i < FrameBufferPool::kMaxIdle + 2; ++i) {
    taken.push_back(pool->Take(512));
    ASSERT_TRUE(taken.back());
    data.push_back(taken.back()->data());
  }
  // All four are out before the first return, so they are distinct; the third and fourth returns
  // each push out the oldest kept one.
  for (std::unique_ptr<FrameBuffer>& buffer : taken) {
    FrameBufferPool::Return(std::move(buffer));
  }
  EXPECT_EQ(FrameBufferPool::kMaxIdle, pool->IdleCount());
  // The last returned comes back first.
  std::unique_ptr<FrameBuffer> first = pool->Take(512);
  EXPECT_EQ(data.back(), first->data());
}

TEST(FrameBufferPoolTest, ABufferReturnedAfterItsPoolIsGoneIsFreed) {
  // The leak checker of the address-sanitizer preset sees a buffer that is
  // neither kept nor freed.
  std::shared_ptr<FrameBufferPool> pool = FrameBufferPool::Create();
  std::unique_ptr<FrameBuffer> buffer = pool->Take(1 << 20);
  ASSERT_TRUE(buffer);
  FrameBufferPool::Return(pool->Take(1 << 20));
  std::weak_ptr<FrameBufferPool> gone = pool;
  // Buffers hold only a weak reference, so this destroys the pool and its kept buffer while the
  // other is still out.
  pool.reset();
  EXPECT_TRUE(gone.expired());
  FrameBufferPool::Return(std::move(buffer));
  FrameBufferPool::Return(nullptr);
}

TEST(FrameBufferPoolTest, ThreadsTakeAndReturnConcurrently) {
  // As images of one view are released on the main thread and on the
  // presenting thread: every buffer is in one hand at a time.
  std::shared_ptr<FrameBufferPool> pool = FrameBufferPool::Create();
  constexpr int kThreads = 4, kRounds = 500;
  std::vector<std::thread> threads;
  std::atomic<int> overwritten{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        std::unique_ptr<FrameBuffer> buffer = pool->Take(256);
        ASSERT_TRUE(buffer);
        buffer->data()[0] = static_cast<uint8_t>(t);
        // Gives another thread the chance to write its own number into this buffer, which would
        // show that two threads hold it.
        std::this_thread::yield();
        if (buffer->data()[0] != static_cast<uint8_t>(t)) {
          ++overwritten;
        }
        FrameBufferPool::Return(std::move(buffer));
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(0, overwritten.load());
  // Up to four buffers can be out at once, but Keep drops the oldest beyond two.
  EXPECT_LE(pool->IdleCount(), FrameBufferPool::kMaxIdle);
}

}  // namespace
