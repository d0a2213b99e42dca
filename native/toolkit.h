// The toolkit's exported C interface. Every function may be called from any
// thread unless its comment says otherwise; none reports an error: a failure
// yields a neutral result (a 0 id, or nothing happening).

#ifndef NATIVE_TOOLKIT_H_
#define NATIVE_TOOLKIT_H_

#include <stdint.h>

#include "native/toolkit_export.h"

extern "C" {

// --- Shared memory -----------------------------------------------------------

// Opens and maps the existing POSIX shared-memory object `name` (never
// creates one) with `size` bytes. Returns its memory id, or 0 when `name` is
// null or the object cannot be opened or mapped; a size of 0 or less cannot
// be mapped, and then the name is removed.
TOOLKIT_EXPORT int64_t open_memory(const char* name, int32_t size);

// Forgets `memory_id`. Once no reader holds the segment any more it is
// unmapped and its name removed. Nothing for an unknown id.
TOOLKIT_EXPORT void close_memory(int64_t memory_id);

// Copies the rectangle (x, y, width, height) of 4-byte pixels, in rows of
// `stride` pixels, from the segment of `memory_id` into `destination`, where
// each byte lands at the offset it has in the segment; bytes outside the
// rectangle are not touched. Only the part of the rectangle that lies inside
// the segment's bytes is copied. Nothing for an unknown id, a negative width
// or a height of 0 or less.
TOOLKIT_EXPORT void update_pixels(int64_t memory_id,
                                  int32_t x,
                                  int32_t y,
                                  int32_t width,
                                  int32_t height,
                                  int32_t stride,
                                  uint8_t* destination);

}  // extern "C"

#endif  // NATIVE_TOOLKIT_H_
