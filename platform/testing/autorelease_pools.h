// Test reader of the calling thread's autorelease pools.

#ifndef PLATFORM_TESTING_AUTORELEASE_POOLS_H_
#define PLATFORM_TESTING_AUTORELEASE_POOLS_H_

#include <stddef.h>

namespace platform_testing {

// How many autoreleased references the calling thread's pools hold now: a
// call that drains a pool of its own before it returns leaves it as it was.
size_t AutoreleasedObjectCount();

}  // namespace platform_testing

#endif  // PLATFORM_TESTING_AUTORELEASE_POOLS_H_
