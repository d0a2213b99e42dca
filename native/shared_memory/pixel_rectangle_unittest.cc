#include "native/shared_memory/pixel_rectangle.h"

#include <limits.h>

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "native/shared_memory/testing/scoped_shm_object.h"

using native_testing::CountingBytes;

namespace {

struct Rectangle {
  int32_t x, y, width, height, stride;
};

std::ostream& operator<<(std::ostream& out, const Rectangle& r) {
  return out << "(x " << r.x << ", y " << r.y << ", width " << r.width
             << ", height " << r.height << ", stride " << r.stride << ")";
}

// What a copy of `r` out of `source` into a zeroed destination must leave:
// each pixel of each row, byte by byte, when that byte lies in the source.
std::vector<uint8_t> ExpectedCopy(const std::vector<uint8_t>& source,
                                  const Rectangle& r) {
  std::vector<uint8_t> expected(source.size(), 0);
  const int64_t size = static_cast<int64_t>(source.size());
  for (int64_t row = r.y; row < int64_t{r.y} + r.height; ++row) {
    for (int64_t i = 0; i < r.width; ++i) {
      for (int64_t b = 0; b < 4; ++b) {
        int64_t offset = (r.x + i + row * r.stride) * 4 + b;
        if (offset >= 0 && offset < size) {
          expected[offset] = source[offset];
        }
      }
    }
  }
  return expected;
}

// Source and destination are heap buffers of exactly the source's size, so
// that ASan reports any byte read or written outside them.
std::vector<uint8_t> Copy(const std::vector<uint8_t>& source,
                          const Rectangle& r) {
  auto from = std::make_unique<uint8_t[]>(source.size());
  std::copy(source.begin(), source.end(), from.get());
  auto to = std::make_unique<uint8_t[]>(source.size());
  std::fill(to.get(), to.get() + source.size(), 0);
  CopyPixelRectangle(from.get(), static_cast<int32_t>(source.size()), r.x, r.y,
                     r.width, r.height, r.stride, to.get());
  return std::vector<uint8_t>(to.get(), to.get() + source.size());
}

TEST(CopyPixelRectangleTest, CopiesExactlyTheRectangleAtItsOffsets) {
  // 8 x 6 pixels.
  const std::vector<uint8_t> source = CountingBytes(8 * 6 * 4);
  std::vector<uint8_t> copied = Copy(source, {2, 1, 3, 2, 8});
  // Rows 1 and 2: pixels 10..12 and 18..20, bytes 40..51 and 72..83.
  for (size_t i = 0; i < source.size(); ++i) {
    bool inside = (i >= 40 && i < 52) || (i >= 72 && i < 84);
    ASSERT_EQ(inside ? source[i] : 0, copied[i]) << "byte " << i;
  }
}

TEST(CopyPixelRectangleTest, MatchesTheByteModel) {
  // 16 x 8 pixels: 512 bytes.
  const std::vector<uint8_t> source = CountingBytes(16 * 8 * 4);
  const Rectangle kCases[] = {
      // Inside.
      {0, 0, 16, 8, 16},
      {3, 2, 5, 4, 16},
      {0, 0, 4, 8, 10},  // Stride below the segment's width.
      {1, 1, 3, 3, 20},  // Stride above it.
      {5, 7, 4, 1, 16},
      // Overhanging each side.
      {-3, 0, 6, 3, 16},       // Left: the first row starts before byte 0.
      {-2, -1, 20, 3, 16},     // Top and left.
      {-40, 3, 60, 1, 16},     // Both ends of one row.
      {12, 6, 10, 4, 16},      // Right and bottom: past the last byte.
      {2, -2, 4, 5, 16},       // Top: rows before the first.
      {0, -100, 16, 300, 16},  // Far above and below.
      {-100, 0, 3, 2, 16},     // Wholly before the segment.
      {0, 9, 4, 3, 16},        // Wholly after it.
      // Unusual strides.
      {4, 3, 4, 5, -16},  // Rows go upwards.
      {4, 0, 4, 3, -16},  // ... and leave through the top.
      {6, 0, 5, 4, 0},    // Every row is the same pixels.
      {200, 0, 5, 4, 0},  // ... outside.
      // Nothing to copy.
      {0, 0, 0, 8, 16},
      {0, 0, -4, 8, 16},
      {0, 0, 16, 0, 16},
      {0, 3, 16, -2, 16},
  };
  for (const Rectangle& r : kCases) {
    SCOPED_TRACE(testing::Message() << r);
    EXPECT_EQ(ExpectedCopy(source, r), Copy(source, r));
  }
}

TEST(CopyPixelRectangleTest, ExtremeArgumentsStayInside) {
  const std::vector<uint8_t> source = CountingBytes(64 * 4);
  const Rectangle kCases[] = {
      {0, 0, 8, INT_MAX, 8},
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX},
      {INT_MAX, 0, INT_MAX, 1, 1},
      {0, INT_MIN, 8, INT_MAX, 1},
      {0, INT_MAX, 8, INT_MAX, INT_MIN},
      {-7, 0, 8, INT_MAX, -1},
  };
  for (const Rectangle& r : kCases) {
    SCOPED_TRACE(testing::Message() << r);
    std::vector<uint8_t> copied = Copy(source, r);
    // Every byte that was written holds the source's byte.
    for (size_t i = 0; i < source.size(); ++i) {
      ASSERT_TRUE(copied[i] == 0 || copied[i] == source[i]) << i;
    }
  }
  // A full-width rectangle that covers the segment many times over copies
  // all of it.
  EXPECT_EQ(source, Copy(source, {0, 0, 8, INT_MAX, 8}));
}

}  // namespace
