// Test makers of IOSurfaces.

#ifndef PLATFORM_TESTING_SURFACES_H_
#define PLATFORM_TESTING_SURFACES_H_

#include <stdint.h>

#include <optional>

#include "platform/foundation/scoped_typeref.h"
#include "platform/io_surface/io_surface.h"

namespace platform_testing {

// The properties given to IOSurfaceCreate; one left empty is not given, so
// that the surface takes its default.
struct IOSurfaceProperties {
  long long width = 0;
  long long height = 0;
  std::optional<long long> bytes_per_element = std::nullopt;
  std::optional<long long> bytes_per_row = std::nullopt;
  std::optional<long long> pixel_format = std::nullopt;
};

// A new surface made from `properties`, all its bytes zero, for the caller;
// null when IOSurfaceCreate refuses them.
ScopedTypeRef<IOSurfaceRef> NewIOSurface(const IOSurfaceProperties& properties);

// A new surface of width x height 4-byte pixels, all zero, for the caller;
// null when it cannot be made.
ScopedTypeRef<IOSurfaceRef> NewIOSurface(int32_t width, int32_t height);

}  // namespace platform_testing

#endif  // PLATFORM_TESTING_SURFACES_H_
