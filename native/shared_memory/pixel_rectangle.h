// Copying a rectangle of 4-byte pixels between two buffers of one layout.

#ifndef NATIVE_SHARED_MEMORY_PIXEL_RECTANGLE_H_
#define NATIVE_SHARED_MEMORY_PIXEL_RECTANGLE_H_

#include <stdint.h>

// Copies rows y to y + height - 1 of the rectangle, each `width` pixels from
// pixel x + row * stride, from `source` to the same byte offsets of
// `destination`, one CopyRow (row_copy.h) a row. `source` holds `source_size`
// bytes, and only bytes of the range [0, source_size) are read: the part of a
// row that overhangs either end is left out, and rows wholly outside are
// skipped without being visited one by one. A negative width or a height of 0
// or less copies nothing.
void CopyPixelRectangle(const uint8_t* source,
                        int32_t source_size,
                        int32_t x,
                        int32_t y,
                        int32_t width,
                        int32_t height,
                        int32_t stride,
                        uint8_t* destination);

#endif  // NATIVE_SHARED_MEMORY_PIXEL_RECTANGLE_H_
