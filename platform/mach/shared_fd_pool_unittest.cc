/*
 * Exercises the pool from outside: fcntl tells whether a descriptor is still open, SpareBlockCount
 * tells how many blocks wait, and the holder's address tells whether a block was used again.
 */
#include "platform/mach/shared_fd_pool.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "gtest/gtest.h"

namespace platform_mach {
namespace {

ScopedFd NewDescriptor() {
  return ScopedFd(open("/dev/null", O_RDONLY | O_CLOEXEC));
}

// A closed number fails with EBADF; a failure for another reason still counts as open.
bool IsOpen(int fd) {
  return fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

TEST(SharedFdPoolTest, TheLastReferenceClosesAndItsBlockServesTheNext) {
  SharedFdPool pool;
  SharedFd first = pool.Make(NewDescriptor());
  const int fd = first->get();
  ASSERT_TRUE(IsOpen(fd));
  const void* block = first.get();
  SharedFd copy = first;
  first.reset();
  EXPECT_TRUE(IsOpen(fd));
  // The copy shares the block, so nothing is spare yet.
  EXPECT_EQ(0u, pool.SpareBlockCount());
  copy.reset();
  EXPECT_FALSE(IsOpen(fd));
  EXPECT_EQ(1u, pool.SpareBlockCount());

  SharedFd next = pool.Make(NewDescriptor());
  EXPECT_EQ(block, next.get());
  EXPECT_EQ(0u, pool.SpareBlockCount());
  EXPECT_TRUE(IsOpen(next->get()));
}

// A sender may hold the last reference when the table lets go of its own.
TEST(SharedFdPoolTest, ABlockComesBackFromAnyThread) {
  SharedFdPool pool;
  SharedFd held = pool.Make(NewDescriptor());
  // The closure takes over the only reference, so the release happens on the new thread; join
  // orders it before the count is read.
  std::thread([held = std::move(held)]() mutable { held.reset(); }).join();
  EXPECT_EQ(1u, pool.SpareBlockCount());
}

TEST(SharedFdPoolTest, KeepsAtMostItsLimitOfBlocks) {
  SharedFdPool pool;
  std::vector<SharedFd> holders;
  // Makes 67 holders at once: on clear, 64 blocks are kept and 3 go back to the heap.
  for (size_t i = 0; i < SharedFdPool::kMaxSpareBlocks + 3; ++i) {
    holders.push_back(pool.Make(NewDescriptor()));
  }
  holders.clear();
  EXPECT_EQ(SharedFdPool::kMaxSpareBlocks, pool.SpareBlockCount());
}

}  // namespace
}  // namespace platform_mach
