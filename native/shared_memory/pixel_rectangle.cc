#include "native/shared_memory/pixel_rectangle.h"

#include <algorithm>

#include "native/shared_memory/row_copy.h"

namespace {

constexpr int64_t kBytesPerPixel = 4;

int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int64_t CeilDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && (a < 0) == (b < 0)) ? q + 1 : q;
}

}  // namespace

void CopyPixelRectangle(const uint8_t* source,
                        int32_t source_size,
                        int32_t x,
                        int32_t y,
                        int32_t width,
                        int32_t height,
                        int32_t stride,
                        uint8_t* destination) {
  if (width <= 0 || height <= 0 || source_size <= 0) {
    return;
  }
  // A row r starts at pixel p = x + r * stride and touches the source when
  // some of its bytes [4p, 4(p + width)) lie in [0, source_size), that is
  // when first_pixel <= p <= last_pixel. Solving for r bounds the rows, so a
  // rectangle far outside the segment costs nothing. 64-bit arithmetic keeps
  // every intermediate exact; within the segment it equals the 32-bit one.
  const int64_t first_pixel = 1 - int64_t{width};
  const int64_t last_pixel = (int64_t{source_size} - 1) / kBytesPerPixel;
  int64_t first_row = y;
  int64_t last_row = int64_t{y} + height - 1;
  if (stride > 0) {
    first_row = std::max(first_row, CeilDiv(first_pixel - x, stride));
    last_row = std::min(last_row, FloorDiv(last_pixel - x, stride));
  } else if (stride < 0) {
    first_row = std::max(first_row, CeilDiv(last_pixel - x, stride));
    last_row = std::min(last_row, FloorDiv(first_pixel - x, stride));
  } else {
    if (x < first_pixel || x > last_pixel) {
      return;
    }
    // Every row is the same bytes: copying them once is the whole effect.
    last_row = first_row;
  }
  const int64_t row_bytes = int64_t{width} * kBytesPerPixel;
  for (int64_t row = first_row; row <= last_row; ++row) {
    const int64_t begin = (x + row * stride) * kBytesPerPixel;
    const int64_t from = std::max<int64_t>(begin, 0);
    const int64_t to = std::min<int64_t>(begin + row_bytes, source_size);
    CopyRow(destination + from, source + from, static_cast<size_t>(to - from));
  }
}
