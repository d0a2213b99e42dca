#include "platform/testing/surfaces.h"

#include "platform/foundation/autorelease_pool.h"
#include "platform/foundation/ns_dictionary.h"
#include "platform/foundation/ns_number.h"

namespace platform_testing {

ScopedTypeRef<IOSurfaceRef> NewIOSurface(int32_t width, int32_t height) {
  ScopedAutoreleasePool pool;
  NSObject* keys[] = {kIOSurfaceWidth, kIOSurfaceHeight};
  NSObject* values[] = {NSNumber::numberWithInt(width),
                        NSNumber::numberWithInt(height)};
  return ScopedTypeRef<IOSurfaceRef>(
      IOSurfaceCreate(NSDictionary::dictionaryWithObjects(values, keys, 2)),
      OwnershipPolicy::kAssume);
}

}  // namespace platform_testing
