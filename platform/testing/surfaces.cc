/*
 * Turns the given properties into a dictionary, creates an IOSurface from it and hands the caller
 * the new reference.
 */
#include "platform/testing/surfaces.h"

#include <vector>

#include "platform/foundation/autorelease_pool.h"
#include "platform/foundation/ns_dictionary.h"
#include "platform/foundation/ns_number.h"

namespace platform_testing {

ScopedTypeRef<IOSurfaceRef> NewIOSurface(
    const IOSurfaceProperties& properties) {
  // Drains on return, after IOSurfaceCreate has read the autoreleased numbers and dictionary.
  ScopedAutoreleasePool pool;
  std::vector<NSObject*> keys;
  std::vector<NSObject*> values;
  // Pushes key and value together so that their indexes match. {64, 32} gives two entries; width
  // and height are not optional, so a 0 is passed on too.
  auto add = [&](NSString* key, std::optional<long long> value) {
    if (value) {
      keys.push_back(key);
      values.push_back(NSNumber::numberWithLongLong(*value));
    }
  };
  add(kIOSurfaceWidth, properties.width);
  add(kIOSurfaceHeight, properties.height);
  add(kIOSurfaceBytesPerElement, properties.bytes_per_element);
  add(kIOSurfaceBytesPerRow, properties.bytes_per_row);
  add(kIOSurfacePixelFormat, properties.pixel_format);
  return ScopedTypeRef<IOSurfaceRef>(
      IOSurfaceCreate(NSDictionary::dictionaryWithObjects(
          values.data(), keys.data(), keys.size())),
      OwnershipPolicy::kAssume);
}

ScopedTypeRef<IOSurfaceRef> NewIOSurface(int32_t width, int32_t height) {
  return NewIOSurface(IOSurfaceProperties{width, height});
}

}  // namespace platform_testing
