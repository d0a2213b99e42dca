// The stand-in's own entry into the autorelease pools, for
// NSObject::autorelease.

#ifndef PLATFORM_FOUNDATION_AUTORELEASE_POOL_INTERNAL_H_
#define PLATFORM_FOUNDATION_AUTORELEASE_POOL_INTERNAL_H_

#include <stddef.h>

class NSObject;

// Hands one reference of `object` to the innermost pool of this thread.
void AutoreleasePoolAdd(const NSObject* object);

// The number of references that this thread's pools hold, open or
// outermost; for the test reader (platform/testing/autorelease_pools.h).
size_t AutoreleasePoolObjectCount();

#endif  // PLATFORM_FOUNDATION_AUTORELEASE_POOL_INTERNAL_H_
