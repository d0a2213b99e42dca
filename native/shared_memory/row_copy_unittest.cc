#include "native/shared_memory/row_copy.h"

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace {

std::string Name(RowCopier copier) {
  switch (copier) {
    case RowCopier::kPortable:
      return "portable";
    case RowCopier::kSse2:
      return "sse2";
    case RowCopier::kAvx2:
      return "avx2";
  }
  return "?";
}

// Restores the active copier that a test changed.
class ScopedActiveRowCopier {
 public:
  explicit ScopedActiveRowCopier(RowCopier copier)
      : previous_(SetActiveRowCopier(copier)) {}
  ~ScopedActiveRowCopier() { SetActiveRowCopier(previous_); }

 private:
  const RowCopier previous_;
};

TEST(RowCopyTest, ThePortableCopierIsAlwaysAvailableAndListedFirst) {
  const std::vector<RowCopier> copiers = AvailableRowCopiers();
  ASSERT_FALSE(copiers.empty());
  EXPECT_EQ(RowCopier::kPortable, copiers.front());
#if defined(__x86_64__)
  EXPECT_NE(copiers.end(),
            std::find(copiers.begin(), copiers.end(), RowCopier::kSse2));
#endif
  // The fastest is active unless a test chose another.
  EXPECT_EQ(copiers.back(), ActiveRowCopier());
}

// Every copier, both kinds of store, sizes around each vector and loop
// boundary, and every offset of source and destination within a cache line
// that matters: exactly the bytes of the range change, to the source's.
TEST(RowCopyTest, CopiesExactlyTheRangeAtAnyAlignment) {
  constexpr size_t kGuard = 64;
  const size_t sizes[] = {0,   1,   15,  16,   17,   31,   32,    33,   63,
                          64,  65,  127, 128,  129,  191,  255,   256,  257,
                          511, 513, 999, 4096, 4099, 7680, 15360, 15391};
  const size_t offsets[] = {0, 1, 4, 15, 16, 31, 32, 48, 63};
  std::vector<uint8_t> source(15391 + 2 * kGuard);
  for (size_t i = 0; i < source.size(); ++i) {
    source[i] = static_cast<uint8_t>(i * 7 + 3);
  }
  std::vector<uint8_t> destination(source.size() + 2 * kGuard);
  // What the bytes outside the range must still hold, compared in one call
  // each: byte by byte, the checks took minutes in a sanitizer build.
  const std::vector<uint8_t> untouched(destination.size(), 0xEE);
  for (RowCopier copier : AvailableRowCopiers()) {
    for (CopyStores stores : {CopyStores::kCached, CopyStores::kStreaming}) {
      for (size_t size : sizes) {
        for (size_t source_offset : offsets) {
          for (size_t destination_offset : offsets) {
            SCOPED_TRACE(
                Name(copier) +
                (stores == CopyStores::kCached ? " cached" : " streaming") +
                " size " + std::to_string(size) + " source +" +
                std::to_string(source_offset) + " destination +" +
                std::to_string(destination_offset));
            memset(destination.data(), 0xEE, destination.size());
            uint8_t* to = destination.data() + kGuard + destination_offset;
            const uint8_t* from = source.data() + source_offset;
            CopyBytes(copier, stores, to, from, size);
            ASSERT_EQ(0, memcmp(to, from, size));
            const size_t before = static_cast<size_t>(to - destination.data());
            ASSERT_EQ(0, memcmp(destination.data(), untouched.data(), before))
                << "before the range";
            ASSERT_EQ(0, memcmp(to + size, untouched.data(),
                                destination.size() - before - size))
                << "after the range";
          }
        }
      }
    }
  }
}

TEST(RowCopyTest, RowsAndFramesGoThroughTheActiveCopier) {
  // A frame on either side of the streaming threshold, through each copier
  // made active.
  const size_t threshold = StreamingThreshold();
  ASSERT_GT(threshold, 0u);
  const size_t sizes[] = {7680, threshold - 1, threshold + 4099};
  std::vector<uint8_t> source(threshold + 4099);
  for (size_t i = 0; i < source.size(); ++i) {
    source[i] = static_cast<uint8_t>(i ^ (i >> 9));
  }
  std::vector<uint8_t> destination(source.size() + 16);
  for (RowCopier copier : AvailableRowCopiers()) {
    ScopedActiveRowCopier active(copier);
    ASSERT_EQ(copier, ActiveRowCopier());
    for (size_t size : sizes) {
      SCOPED_TRACE(Name(copier) + " size " + std::to_string(size));
      memset(destination.data(), 0, destination.size());
      CopyFrame(destination.data() + 16, source.data(), size);
      EXPECT_EQ(0, memcmp(destination.data() + 16, source.data(), size));
      memset(destination.data(), 0, destination.size());
      CopyRow(destination.data() + 3, source.data() + 5, size - 5);
      EXPECT_EQ(0, memcmp(destination.data() + 3, source.data() + 5, size - 5));
      EXPECT_EQ(0, destination[3 + size - 5]);
    }
  }
}

}  // namespace
