/*
 * Runs SharedMemorySegment against real shared-memory objects and checks what can be seen
 * afterwards: the mapped bytes, the errno, whether the name still exists and how many descriptors
 * are open. The tests make their objects through ScopedShmObject or, where none may exist yet,
 * only take a name from UniqueShmName. Objects for the open and close tests hold bytes that are
 * never 0, while those for the header tests start as zeros, so that a stray or missing write
 * shows. Names are looked up while the holder is still alive, so its own clean-up cannot be what
 * removed them.
 */
#include "native/shared_memory/shared_memory_segment.h"

#include <dirent.h>
#include <errno.h>
#include <string.h>
#include <sys/mman.h>

#include <vector>

#include "gtest/gtest.h"
#include "native/shared_memory/testing/scoped_shm_object.h"

using native_testing::CountingBytes;
using native_testing::ScopedShmObject;
using native_testing::ShmObjectExists;
using native_testing::UniqueShmName;

namespace {

TEST(SharedMemorySegmentTest, OpenMapsTheExistingObjectShared) {
  ScopedShmObject object("open", CountingBytes(4096));
  ASSERT_TRUE(object.created());

  int error = -1;
  std::unique_ptr<SharedMemorySegment> segment =
      OpenSharedMemorySegment(object.name(), object.size(), &error, false);
  ASSERT_TRUE(segment);
  EXPECT_EQ(4096, segment->GetSize());
  EXPECT_EQ(object.name(), segment->GetName());
  ASSERT_NE(nullptr, segment->GetData());
  EXPECT_EQ(0, memcmp(object.bytes().data(), segment->GetData(), 4096));

  // Shared: a second mapping of the same object sees the write.
  segment->GetData()[100] = 0;
  std::unique_ptr<SharedMemorySegment> second =
      OpenSharedMemorySegment(object.name(), object.size(), nullptr, false);
  ASSERT_TRUE(second);
  // The object was filled with 101 at index 100 (1 + 100 % 251), so a 0 here can only have come
  // from the first mapping's write.
  EXPECT_EQ(0, second->GetData()[100]);
}

TEST(SharedMemorySegmentTest, OpenOfMissingNameCreatesNothing) {
  std::string name = UniqueShmName("missing");
  int error = 0;
  // Asking for the unlink as well covers a failed open with no name to remove; the caller must
  // still get the errno of the open.
  EXPECT_FALSE(OpenSharedMemorySegment(name, 4096, &error, true));
  EXPECT_EQ(ENOENT, error);
  EXPECT_FALSE(ShmObjectExists(name));
}

TEST(SharedMemorySegmentTest, UnmappableSizeClosesAndUnlinksWhenAsked) {
  const struct {
    int32_t size;
    bool unlink_on_close;
  } kCases[] = {{0, true}, {-1, true}, {0, false}, {-4096, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << "size " << c.size << " unlink " << c.unlink_on_close);
    // Made anew for each case, because a case that unlinks leaves no object for the next one.
    ScopedShmObject object("unmappable", CountingBytes(4096));
    ASSERT_TRUE(object.created());
    int error = 0;
    EXPECT_FALSE(OpenSharedMemorySegment(object.name(), c.size, &error,
                                         c.unlink_on_close));
    // Any non-zero errno passes: the test does not fix which call turns the size down.
    EXPECT_NE(0, error);
    EXPECT_EQ(!c.unlink_on_close, ShmObjectExists(object.name()));
  }
}

TEST(SharedMemorySegmentTest, ObjectShorterThanTheSizeIsRefused) {
  for (bool unlink_on_close : {true, false}) {
    SCOPED_TRACE(unlink_on_close);
    ScopedShmObject object("short", CountingBytes(16));
    ASSERT_TRUE(object.created());
    int error = 0;
    // Mapping 64 KiB of a 16-byte object would succeed, and the first read
    // past its first page would kill the process.
    EXPECT_FALSE(OpenSharedMemorySegment(object.name(), 64 * 1024, &error,
                                         unlink_on_close));
    EXPECT_EQ(EINVAL, error);
    EXPECT_EQ(!unlink_on_close, ShmObjectExists(object.name()));
  }
  // A size up to the object's length is fine.
  ScopedShmObject object("exact", CountingBytes(4096));
  ASSERT_TRUE(object.created());
  // Both segments are temporaries that close at the end of their statement; without
  // unlink_on_close the first leaves the name in place for the second.
  EXPECT_TRUE(OpenSharedMemorySegment(object.name(), 4096, nullptr, false));
  EXPECT_TRUE(OpenSharedMemorySegment(object.name(), 100, nullptr, false));
}

TEST(SharedMemorySegmentTest, CloseUnlinksOnlyWhenAskedAndAllowsReopening) {
  ScopedShmObject object("close", CountingBytes(4096));
  ASSERT_TRUE(object.created());

  SharedMemorySegment keep(object.name(), object.size(), false);
  ASSERT_TRUE(keep.Open(nullptr));
  keep.Close();
  EXPECT_EQ(nullptr, keep.GetData());
  keep.Close();  // A second close does nothing.
  EXPECT_TRUE(ShmObjectExists(object.name()));
  ASSERT_TRUE(keep.Open(nullptr));
  // Byte 7 holds 8 (1 + 7 % 251), so a reopened mapping of fresh zeros would fail here.
  EXPECT_EQ(object.bytes()[7], keep.GetData()[7]);

  // `keep` is still open on the same object. Unlinking takes away only the name, so its mapping
  // stays valid until it is destroyed.
  SharedMemorySegment remove(object.name(), object.size(), true);
  ASSERT_TRUE(remove.Open(nullptr));
  remove.Close();
  EXPECT_FALSE(ShmObjectExists(object.name()));
}

// Counts the entries of /proc/self/fd, which include ".", ".." and the descriptor opendir() itself
// uses. These extras are the same in every call, so only the difference between two counts means
// anything. When the directory cannot be opened the count is 0, and the "one more than before"
// check fails instead of passing by chance.
size_t OpenDescriptorCount() {
  size_t count = 0;
  DIR* directory = opendir("/proc/self/fd");
  while (directory && readdir(directory)) {
    ++count;
  }
  if (directory) {
    closedir(directory);
  }
  return count;
}

TEST(SharedMemorySegmentTest, OpeningAnOpenSegmentIsRefusedAndKeepsIt) {
  using Operation = bool (SharedMemorySegment::*)(int*);
  const struct {
    const char* what;
    Operation first;
    Operation second;
    // The object's name goes before the second call, which would then fail.
    bool unlink_between;
  } kCases[] = {
      {"open, open", &SharedMemorySegment::Open, &SharedMemorySegment::Open,
       false},
      {"open, create", &SharedMemorySegment::Open, &SharedMemorySegment::Create,
       false},
      {"create, open", &SharedMemorySegment::Create, &SharedMemorySegment::Open,
       false},
      {"create, create", &SharedMemorySegment::Create,
       &SharedMemorySegment::Create, false},
      {"open, failing open", &SharedMemorySegment::Open,
       &SharedMemorySegment::Open, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ScopedShmObject object("reopen", CountingBytes(4096));
    ASSERT_TRUE(object.created());
    // Counted after the object is made: CreateShmObject has closed its descriptor by then, so the
    // segment's own is the only one to be added.
    const size_t descriptors_before = OpenDescriptorCount();
    {
      SharedMemorySegment segment(object.name(), object.size(), true);
      ASSERT_TRUE((segment.*c.first)(nullptr));
      uint8_t* const mapping = segment.GetData();
      if (c.unlink_between) {
        ASSERT_EQ(0, shm_unlink(object.c_name()));
      }
      int error = 0;
      // With the name gone, a second Open() that reached shm_open would fail with ENOENT; getting
      // EBUSY shows that the refusal comes first.
      EXPECT_FALSE((segment.*c.second)(&error));
      EXPECT_EQ(EBUSY, error);
      // The segment stays open as it was, with its one descriptor.
      ASSERT_EQ(mapping, segment.GetData());
      EXPECT_EQ(object.bytes()[4095], segment.GetData()[4095]);
      EXPECT_EQ(descriptors_before + 1, OpenDescriptorCount());
      EXPECT_EQ(!c.unlink_between, ShmObjectExists(object.name()));
    }
    // The inner scope has destroyed the segment, so a descriptor leaked by the refused call would
    // show up in this count.
    EXPECT_EQ(descriptors_before, OpenDescriptorCount());
    EXPECT_FALSE(ShmObjectExists(object.name()));
  }
}

TEST(SharedMemorySegmentTest, DestructorUnmapsClosesAndUnlinks) {
  ScopedShmObject object("destroy", CountingBytes(4096));
  ASSERT_TRUE(object.created());
  {
    SharedMemorySegment segment(object.name(), object.size(), true);
    ASSERT_TRUE(segment.Open(nullptr));
  }
  EXPECT_FALSE(ShmObjectExists(object.name()));
}

TEST(SharedMemorySegmentTest, CreateMakesAnObjectOfTheSize) {
  std::string name = UniqueShmName("create");
  {
    SharedMemorySegment segment(name, 8192, true);
    int error = 0;
    ASSERT_TRUE(segment.Create(&error));
    ASSERT_NE(nullptr, segment.GetData());
    segment.GetData()[8191] = 42;  // The whole length is mapped.
    // Declared after `segment`, so it is destroyed first; `segment` then removes the name, which
    // no ScopedShmObject does in this test.
    SharedMemorySegment reader(name, 8192, false);
    ASSERT_TRUE(reader.Open(nullptr));
    EXPECT_EQ(42, reader.GetData()[8191]);
  }
  EXPECT_FALSE(ShmObjectExists(name));
}

// Gives the header tests a mapped 64-byte segment of zeros. A failed assertion in SetUp() keeps
// the test body from running, so the bodies use `segment_` without checking it.
class HeaderAndPayloadTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(object_.created());
    segment_ =
        OpenSharedMemorySegment(object_.name(), object_.size(), nullptr, true);
    ASSERT_TRUE(segment_);
  }

  // A 16-byte header whose payload-length word is `length`.
  static std::vector<uint8_t> Header(int32_t length) {
    std::vector<uint8_t> header(16, 0xA0);
    // Copied in the machine's own byte order, as the signed 32-bit word at offset 4; the other
    // header bytes stay 0xA0 and stand out from the zeroed segment.
    memcpy(header.data() + 4, &length, sizeof(length));
    return header;
  }

  const uint8_t* data() const { return segment_->GetData(); }

  // 64 bytes leave 64 - 16 = 48 for the payload. Declared before `segment_`, so the segment closes
  // and unlinks first.
  ScopedShmObject object_{"header", std::vector<uint8_t>(64, 0)};
  std::unique_ptr<SharedMemorySegment> segment_;
};

TEST_F(HeaderAndPayloadTest, GetPointsAtOffsetsZeroAndSixteen) {
  HeaderAndPayload parts;
  segment_->GetHeaderAndPayload(&parts);
  EXPECT_EQ(data(), parts.header);
  EXPECT_EQ(data() + 16, parts.payload);
}

TEST_F(HeaderAndPayloadTest, WriteCopiesHeaderThenPayloadOfItsLength) {
  std::vector<uint8_t> header = Header(8);
  std::vector<uint8_t> payload(32, 0xB0);
  segment_->WriteHeaderAndPayload({header.data(), payload.data()});
  EXPECT_EQ(0, memcmp(header.data(), data(), 16));
  for (int i = 16; i < 64; ++i) {
    SCOPED_TRACE(i);
    // The source buffer has 32 bytes but the header says 8, so only offsets 16 to 23 may change; a
    // copy sized by anything else would spill into offset 24.
    EXPECT_EQ(i < 24 ? 0xB0 : 0, data()[i]);
  }
}

TEST_F(HeaderAndPayloadTest, WriteNeverPassesTheSegmentsEnd) {
  // 48 is the exact fit, 49 is one too many, and 1 << 30 is far past the end; all three must write
  // 48 bytes. -1 and 0 must write none.
  const struct {
    int32_t length;
    int written_payload;
  } kCases[] = {{48, 48}, {49, 48}, {1 << 30, 48}, {-1, 0}, {0, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.length);
    memset(segment_->GetData(), 0, 64);
    std::vector<uint8_t> header = Header(c.length);
    // Exactly as long as the payload that fits: ASan sees any over-read.
    std::vector<uint8_t> payload(48, 0xB0);
    segment_->WriteHeaderAndPayload({header.data(), payload.data()});
    // The header is copied unchanged even when the payload is cut: for length 49 its word still
    // says 49 although 48 bytes follow.
    EXPECT_EQ(0, memcmp(header.data(), data(), 16));
    for (int i = 16; i < 64; ++i) {
      ASSERT_EQ(i < 16 + c.written_payload ? 0xB0 : 0, data()[i]) << i;
    }
  }
}

TEST(SharedMemorySegmentTest, HeaderWriteLeavesASegmentTooSmallAlone) {
  ScopedShmObject object("tiny", std::vector<uint8_t>(8, 0));
  ASSERT_TRUE(object.created());
  std::unique_ptr<SharedMemorySegment> segment =
      OpenSharedMemorySegment(object.name(), object.size(), nullptr, true);
  ASSERT_TRUE(segment);
  std::vector<uint8_t> header(16, 0xA0);
  std::vector<uint8_t> payload(16, 0xB0);
  segment->WriteHeaderAndPayload({header.data(), payload.data()});
  // The 8-byte segment cannot hold the 16-byte header, and even a partial header copy would leave
  // 0xA0 bytes here.
  EXPECT_EQ(std::vector<uint8_t>(8, 0),
            std::vector<uint8_t>(segment->GetData(), segment->GetData() + 8));
}

}  // namespace
