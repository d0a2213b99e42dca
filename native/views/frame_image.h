// The image that shows a shared-memory frame.

#ifndef NATIVE_VIEWS_FRAME_IMAGE_H_
#define NATIVE_VIEWS_FRAME_IMAGE_H_

#include <stdint.h>

#include "native/views/frame_buffer_pool.h"
#include "platform/appkit/ns_image.h"
#include "platform/foundation/scoped_typeref.h"

// Whether `size` bytes hold a frame of width x height pixels of 4 bytes in
// rows of exactly width x 4 bytes: both sides positive and
// width x height x 4 <= size, computed without overflow.
bool FrameFits(int32_t width, int32_t height, int32_t size);

// An NSImage of width x height points showing a copy of the `size` bytes at
// `bytes`, the frame in its first width x height x 4 bytes: little-endian
// 32-bit pixels, blue first, the top byte ignored (bitmap info 0x2006), in
// the device RGB colour space. All `size` bytes are copied, with CopyFrame
// (row_copy.h), into one heap buffer of exactly `size` bytes from `pool`
// that the image's data provider owns: the provider's info pointer is the
// FrameBuffer, and its release callback gives the buffer back to `pool` (or
// frees it, when the pool is gone or full) when the last holder of the image
// lets go of it, on that thread. Null, with nothing taken from the pool, when
// the frame does not fit in `size` bytes; null when the buffer cannot be
// allocated.
ScopedTypeRef<NSImage*> CreateFrameImage(FrameBufferPool& pool,
                                         const uint8_t* bytes,
                                         int32_t size,
                                         int32_t width,
                                         int32_t height);

#endif  // NATIVE_VIEWS_FRAME_IMAGE_H_
