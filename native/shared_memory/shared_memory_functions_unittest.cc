// The exported shared-memory functions, over real POSIX shared memory. Each
// test runs in a process of its own, so memory ids start at 1 in each.

#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "base/testing/wait_until.h"
#include "gtest/gtest.h"
#include "native/shared_memory/shared_memory_manager.h"
#include "native/shared_memory/testing/scoped_shm_object.h"
#include "native/shared_memory/testing/shrinking_writer.h"
#include "native/toolkit.h"

using native_testing::kShrinkCases;

using native_testing::FirstWrongByteOfShrunkCopy;
using native_testing::ShrinkableFrame;
using native_testing::ShrinkCase;
using native_testing::ShrinkOnTouch;
using native_testing::ShrinkShmObject;

using base_testing::WaitUntil;
using native_testing::CountingBytes;
using native_testing::CreateShmObject;
using native_testing::ScopedShmObject;
using native_testing::ShmObjectExists;
using native_testing::UniqueShmName;

namespace {

// A frame is 64 * 16 * 4 = 4096 bytes at four bytes per pixel, and one row is 256 bytes. The byte
// ranges expected further down follow from these numbers.
constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 16;
constexpr int32_t kFrameBytes = kWidth * kHeight * 4;

// Ids come from a counter that only a successful open advances. The null name and the absent
// object both return 0 before the counter moves, so the next good open still gets 2.
TEST(SharedMemoryFunctionsTest, IdsCountFromOneAndAreNeverReused) {
  ScopedShmObject a("ids", CountingBytes(kFrameBytes));
  ScopedShmObject b("ids", CountingBytes(kFrameBytes));
  ScopedShmObject c("ids", CountingBytes(kFrameBytes));
  ASSERT_TRUE(a.created() && b.created() && c.created());

  EXPECT_EQ(1, open_memory(a.c_name(), a.size()));
  // Failed opens consume no id.
  EXPECT_EQ(0, open_memory(nullptr, kFrameBytes));
  EXPECT_EQ(0, open_memory(UniqueShmName("absent").c_str(), kFrameBytes));
  EXPECT_EQ(2, open_memory(b.c_name(), b.size()));
  // Closing id 1 before the third open is what shows that a freed id is not handed out again: the
  // next one is 3, although 1 is no longer in use.
  close_memory(1);
  EXPECT_EQ(3, open_memory(c.c_name(), c.size()));
  EXPECT_EQ(nullptr, SharedMemoryManager::Get()->GetMemory(1));
  EXPECT_NE(nullptr, SharedMemoryManager::Get()->GetMemory(2));
}

TEST(SharedMemoryFunctionsTest, FailedOpensLeaveNothingBehind) {
  // An open without O_CREAT fails in shm_open, so there is no descriptor and the clean-up has
  // neither a mapping to release nor a name to unlink.
  std::string absent = UniqueShmName("absent");
  EXPECT_EQ(0, open_memory(absent.c_str(), kFrameBytes));
  EXPECT_FALSE(ShmObjectExists(absent));  // Nothing was created.

  // Zero passes the length check and is refused by mmap. The negative sizes widen to huge unsigned
  // lengths, and 4097 is one byte more than the object has, so these three fail the length check.
  // The object is made anew for each size because the failed open unlinks it.
  for (int32_t size : {0, -1, INT32_MIN, kFrameBytes + 1}) {
    SCOPED_TRACE(size);
    ScopedShmObject object("badsize", CountingBytes(kFrameBytes));
    ASSERT_TRUE(object.created());
    EXPECT_EQ(0, open_memory(object.c_name(), size));
    // Opened, not mappable (or shorter than the size), closed with its name
    // removed.
    EXPECT_FALSE(ShmObjectExists(object.name()));
  }
  // Id 1 would be the first one given out, so finding nothing under it shows that none of the
  // failed opens stored a segment.
  EXPECT_EQ(nullptr, SharedMemoryManager::Get()->GetMemory(1));
}

TEST(SharedMemoryFunctionsTest, CloseRemovesTheNameAndIsIdempotent) {
  ScopedShmObject object("close", CountingBytes(kFrameBytes));
  ASSERT_TRUE(object.created());
  int64_t id = open_memory(object.c_name(), object.size());
  ASSERT_EQ(1, id);
  EXPECT_TRUE(ShmObjectExists(object.name()));

  // The manager holds the only reference here, so erasing the id destroys the segment at once, and
  // its destructor unlinks the name.
  close_memory(id);
  EXPECT_FALSE(ShmObjectExists(object.name()));
  EXPECT_EQ(nullptr, SharedMemoryManager::Get()->GetMemory(id));
  close_memory(id);  // Again, and unknown ids: nothing.
  close_memory(0);
  close_memory(-5);
  close_memory(99);
}

TEST(SharedMemoryFunctionsTest, OpensASegmentThatAnotherProcessMade) {
  // The name is chosen before the fork so that both processes use the same one.
  const std::string name = UniqueShmName("child");
  pid_t child = fork();
  ASSERT_NE(-1, child);
  if (child == 0) {
    // _exit ends the child without running exit handlers or the rest of the test program; its
    // status tells the parent whether the object was made.
    _exit(CreateShmObject(name, CountingBytes(kFrameBytes)) ? 0 : 1);
  }
  int status = 0;
  // Waiting for the child guarantees that the object exists with its full contents before the
  // parent opens it, since the open does not create anything.
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  int64_t id = open_memory(name.c_str(), kFrameBytes);
  ASSERT_EQ(1, id);
  std::vector<uint8_t> frame(kFrameBytes, 0);
  update_pixels(id, 0, 0, kWidth, kHeight, kWidth, frame.data());
  EXPECT_EQ(CountingBytes(kFrameBytes), frame);
  close_memory(id);
  EXPECT_FALSE(ShmObjectExists(name));
}

TEST(SharedMemoryFunctionsTest, UpdatePixelsChangesExactlyTheRectangle) {
  ScopedShmObject object("pixels", CountingBytes(kFrameBytes));
  ASSERT_TRUE(object.created());
  int64_t id = open_memory(object.c_name(), object.size());
  ASSERT_NE(0, id);

  // Stride counts pixels, not bytes, and a pixel keeps its byte offset in the destination. For x
  // 2, y 1, width 3 and stride 64 the first row starts at (1 * 64 + 2) * 4 = 264 and ends 12 bytes
  // later at 276; the next one starts 256 bytes on, at 520. With x -1 the row would begin at byte
  // -4, so only its second pixel, bytes 0 to 4, is copied.
  const struct {
    int32_t x, y, width, height, stride;
    // Byte ranges [first, last) that the copy must change; nothing else.
    std::vector<std::pair<int, int>> changed;
  } kCases[] = {
      {0, 0, kWidth, kHeight, kWidth, {{0, kFrameBytes}}},
      {2, 1, 3, 2, kWidth, {{264, 276}, {520, 532}}},
      {5, 0, 2, 3, 10, {{20, 28}, {60, 68}, {100, 108}}},
      // Overhanging the end: the last row is cut at the segment's size.
      {kWidth - 2, kHeight - 1, 4, 3, kWidth, {{kFrameBytes - 8, kFrameBytes}}},
      // Overhanging the start.
      {-1, 0, 2, 1, kWidth, {{0, 4}}},
      {0, 0, 4, 0, kWidth, {}},
      {0, 0, 4, -3, kWidth, {}},
      {0, 0, -4, 3, kWidth, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.width
                                    << "x" << c.height << " / " << c.stride);
    std::vector<uint8_t> destination(kFrameBytes, 0);
    update_pixels(id, c.x, c.y, c.width, c.height, c.stride,
                  destination.data());
    // Starting from zeros and filling in just the listed ranges makes the comparison cover both
    // the bytes that must arrive and those that must stay untouched.
    std::vector<uint8_t> expected(kFrameBytes, 0);
    for (auto [first, last] : c.changed) {
      std::copy(object.bytes().begin() + first, object.bytes().begin() + last,
                expected.begin() + first);
    }
    EXPECT_EQ(expected, destination);
  }
}

TEST(SharedMemoryFunctionsTest, UpdatePixelsOfAnUnknownIdCopiesNothing) {
  std::vector<uint8_t> destination(16, 7);
  // Nothing has been opened in this process, so 1 is as unknown as 0 and -1. The destination is
  // exactly 2 * 2 pixels, filled with 7 so that even a copy of zeros would show.
  for (int64_t id : {0, 1, -1}) {
    update_pixels(id, 0, 0, 2, 2, 2, destination.data());
  }
  EXPECT_EQ(std::vector<uint8_t>(16, 7), destination);
}

TEST(SharedMemoryFunctionsTest, ReaderKeepsTheMappingThroughAClose) {
  ScopedShmObject object("reader", CountingBytes(kFrameBytes));
  ASSERT_TRUE(object.created());
  int64_t id = open_memory(object.c_name(), object.size());
  ASSERT_NE(0, id);

  // The reference a copy holds, taken before another thread closes the id.
  std::shared_ptr<SharedMemorySegment> segment =
      SharedMemoryManager::Get()->GetMemory(id);
  std::thread closer([id] { close_memory(id); });
  // Joining first makes the order certain: the id is gone before the checks below, and the local
  // reference alone keeps the segment mapped.
  closer.join();
  EXPECT_EQ(nullptr, SharedMemoryManager::Get()->GetMemory(id));
  EXPECT_TRUE(ShmObjectExists(object.name()));  // Still held.
  EXPECT_EQ(0, memcmp(object.bytes().data(), segment->GetData(), kFrameBytes));

  segment.reset();  // The last reference unmaps and unlinks.
  EXPECT_FALSE(ShmObjectExists(object.name()));
}

TEST(SharedMemoryFunctionsTest, CopiesRacingACloseAreWholeOrNothing) {
  ScopedShmObject object("race", CountingBytes(kFrameBytes));
  ASSERT_TRUE(object.created());
  int64_t id = open_memory(object.c_name(), object.size());
  ASSERT_NE(0, id);

  // Set after the first copy has finished, so the close cannot come before the reader has copied
  // at least once. From then on it may fall before, during or after any later copy.
  std::atomic<bool> copying{false};
  std::thread reader([&] {
    std::vector<uint8_t> frame(kFrameBytes);
    for (int i = 0; i < 2000; ++i) {
      std::fill(frame.begin(), frame.end(), 0);
      update_pixels(id, 0, 0, kWidth, kHeight, kWidth, frame.data());
      copying = true;
      // Either the id was still open and the whole frame arrived, or it was
      // closed and nothing was touched.
      bool whole = frame == object.bytes();
      bool nothing = frame == std::vector<uint8_t>(kFrameBytes, 0);
      // A failed assertion returns from the lambda only, which ends the reader's loop; the main
      // thread still joins it.
      ASSERT_TRUE(whole || nothing) << "copy " << i;
    }
  });
  ASSERT_TRUE(WaitUntil([&] { return copying.load(); }));
  close_memory(id);
  reader.join();
  // Whichever thread dropped the last reference, the close or a copy in progress, both are done
  // after the join, so the name must be gone.
  EXPECT_FALSE(ShmObjectExists(object.name()));
}

TEST(SharedMemoryFunctionsTest,
     UpdatePixelsSurvivesAWriterThatShrinksTheObject) {
  constexpr int32_t kSize = ShrinkableFrame::kSize;
  // A byte that the copy skipped keeps this value, which tells it apart from the zeros that stand
  // for lost contents.
  constexpr uint8_t kUnwritten = 0xff;  // CountingBytes never holds it.
  for (const ShrinkCase& shrink : kShrinkCases) {
    SCOPED_TRACE(shrink.what);
    ShrinkableFrame frame("shrink-pixels");
    ASSERT_TRUE(frame.created());
    // The open has to come before the shrinking, because opening an object shorter than the
    // requested size fails.
    const int64_t id = open_memory(frame.object().c_name(), kSize);
    ASSERT_NE(0, id);
    std::optional<ShrinkOnTouch> writer;
    if (shrink.during) {
      // The raw pointer outlives the temporary reference because the manager keeps its own until
      // the id is closed below.
      writer.emplace(frame.object().name(),
                     SharedMemoryManager::Get()->GetMemory(id)->GetData(),
                     kSize, ShrinkableFrame::kTrigger, shrink.new_size);
      if (!writer->armed()) {
        // The skip returns from the whole test, so the cases after this one do not run either.
        GTEST_SKIP() << "no userfaultfd to shrink the object during a read";
      }
    } else {
      ASSERT_TRUE(ShrinkShmObject(frame.object().name(), shrink.new_size));
    }

    std::vector<uint8_t> copy(kSize, kUnwritten);
    update_pixels(id, 0, 0, ShrinkableFrame::kWidth, ShrinkableFrame::kHeight,
                  ShrinkableFrame::kWidth, copy.data());
    // Proves that the shrink really happened in the cases that do it during the copy; otherwise an
    // undisturbed copy could be mistaken for a survived one.
    EXPECT_TRUE(!writer || writer->shrunk());
    EXPECT_EQ(std::nullopt, frame.FirstWrongByte(copy.data(), shrink));

    // What is left is still read; the rest reads as zeros from now on.
    std::vector<uint8_t> again(kSize, kUnwritten);
    // The object has its new size before this second copy starts, whichever way the case shrank
    // it, so the check below is given new_size for both lengths.
    update_pixels(id, 0, 0, ShrinkableFrame::kWidth, ShrinkableFrame::kHeight,
                  ShrinkableFrame::kWidth, again.data());
    EXPECT_EQ(std::nullopt,
              FirstWrongByteOfShrunkCopy(again.data(), frame.bytes(),
                                         shrink.new_size, shrink.new_size));
    close_memory(id);
    EXPECT_FALSE(ShmObjectExists(frame.object().name()));
  }
}

}  // namespace
