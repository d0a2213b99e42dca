// The image that shows a shared-memory frame.

#ifndef NATIVE_VIEWS_FRAME_IMAGE_H_
#define NATIVE_VIEWS_FRAME_IMAGE_H_

#include <stdint.h>

#include "platform/appkit/ns_image.h"
#include "platform/foundation/scoped_typeref.h"

// Whether `size` bytes hold a frame of width x height pixels of 4 bytes in
// rows of exactly width x 4 bytes: both sides positive and
// width x height x 4 <= size, computed without overflow.
bool FrameFits(int32_t width, int32_t height, int32_t size);

// An NSImage of width x height points showing a copy of the `size` bytes at
// `bytes`, the frame in its first width x height x 4 bytes: little-endian
// 32-bit pixels, blue first, the top byte ignored (bitmap info 0x2006), in
// the device RGB colour space. All `size` bytes are copied, in one memcpy,
// into one heap buffer that the image's data provider owns; the buffer is
// freed when the last holder of the image lets go of it, on that thread. Null,
// with nothing allocated, when the frame does not fit in `size` bytes or the
// buffer cannot be allocated.
ScopedTypeRef<NSImage*> CreateFrameImage(const uint8_t* bytes,
                                         int32_t size,
                                         int32_t width,
                                         int32_t height);

#endif  // NATIVE_VIEWS_FRAME_IMAGE_H_
