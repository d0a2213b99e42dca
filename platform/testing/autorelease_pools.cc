/*
 * Passes on the object count that the autorelease pool code keeps.
 */
#include "platform/testing/autorelease_pools.h"

#include "platform/foundation/autorelease_pool_internal.h"

namespace platform_testing {

size_t AutoreleasedObjectCount() {
  return AutoreleasePoolObjectCount();
}

}  // namespace platform_testing
