/*
 * Checks the ownership rules of the generic holder with traits that log freed values instead of
 * releasing anything, and of the descriptor holder with a real pipe. The table test runs small
 * bodies against one process-wide log: the log is cleared, a body runs and its holders die on
 * return, and only then is the log compared with the expected values in order.
 */
#include "base/scoped_generic.h"

#include <fcntl.h>
#include <unistd.h>

#include <utility>
#include <vector>

#include "base/scoped_fd.h"
#include "gtest/gtest.h"

namespace {

// Records what it frees, so that a test sees every Free and its order.
struct RecordingTraits {
  // Differs from the descriptor holder's -1, so the cases show that the holder asks its traits
  // what is invalid.
  static int InvalidValue() { return -7; }
  static void Free(int value) { freed().push_back(value); }
  static std::vector<int>& freed() {
    static std::vector<int> values;
    return values;
  }
};
using ScopedRecorded = ScopedGeneric<int, RecordingTraits>;

class ScopedGenericTest : public testing::Test {
 protected:
  void SetUp() override { RecordingTraits::freed().clear(); }
  static const std::vector<int>& freed() { return RecordingTraits::freed(); }
};

TEST_F(ScopedGenericTest, OwnershipMovesAndEachValueIsFreedOnce) {
  struct Case {
    const char* what;
    void (*run)();
    std::vector<int> freed;
  };
  const Case cases[] = {
      {"destroyed", [] { ScopedRecorded held(1); }, {1}},
      {"empty holder frees nothing", [] { ScopedRecorded held; }, {}},
      {"holding the invalid value frees nothing",
       [] { ScopedRecorded held(-7); },
       {}},
      {"reset frees the old value, then the new one at the end",
       [] {
         ScopedRecorded held(1);
         held.reset(2);
       },
       {1, 2}},
      {"reset to nothing",
       [] {
         ScopedRecorded held(1);
         held.reset();
         EXPECT_FALSE(held.is_valid());
       },
       {1}},
      {"release gives the value up unfreed",
       [] {
         ScopedRecorded held(1);
         EXPECT_EQ(1, held.release());
         EXPECT_EQ(-7, held.get());
       },
       {}},
      {"move construction hands the value over",
       [] {
         ScopedRecorded from(1);
         ScopedRecorded to(std::move(from));
         EXPECT_FALSE(from.is_valid());
         EXPECT_EQ(1, to.get());
       },
       {1}},
      {"move assignment frees the target's value first",
       [] {
         ScopedRecorded from(1);
         ScopedRecorded to(2);
         // The assignment frees 2 at once while 1 only changes hands, so the log reads {2} here.
         // On return `to` frees 1 and the emptied `from` adds nothing, which gives {2, 1}.
         to = std::move(from);
         EXPECT_EQ(std::vector<int>{2}, RecordingTraits::freed());
         EXPECT_EQ(1, to.get());
       },
       {2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The log is static and outlives each case, so values freed by one would otherwise count
    // against the next.
    RecordingTraits::freed().clear();
    c.run();
    EXPECT_EQ(c.freed, freed());
  }
}

// The descriptor holder closes the real descriptor.
TEST(ScopedFdTest, ClosesItsDescriptor) {
  int ends[2];
  ASSERT_EQ(0, pipe2(ends, O_CLOEXEC));
  ScopedFd read_end(ends[0]);
  {
    // Leaving this scope closes the only write end; while it stayed open, the read below would
    // block on the empty pipe.
    ScopedFd write_end(ends[1]);
    EXPECT_TRUE(write_end.is_valid());
  }
  char byte;
  // The write end is gone: the reader sees the end of the pipe.
  EXPECT_EQ(0, read(read_end.get(), &byte, 1));
  EXPECT_EQ(-1, ScopedFd().get());
}

}  // namespace
