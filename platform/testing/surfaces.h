// Test makers of IOSurfaces.

#ifndef PLATFORM_TESTING_SURFACES_H_
#define PLATFORM_TESTING_SURFACES_H_

#include <stdint.h>

#include "platform/foundation/scoped_typeref.h"
#include "platform/io_surface/io_surface.h"

namespace platform_testing {

// A new surface of width x height 4-byte pixels, all zero, for the caller;
// null when it cannot be made.
ScopedTypeRef<IOSurfaceRef> NewIOSurface(int32_t width, int32_t height);

}  // namespace platform_testing

#endif  // PLATFORM_TESTING_SURFACES_H_
