// The stand-in's own entry into the autorelease pools, for
// NSObject::autorelease.

#ifndef PLATFORM_FOUNDATION_AUTORELEASE_POOL_INTERNAL_H_
#define PLATFORM_FOUNDATION_AUTORELEASE_POOL_INTERNAL_H_

class NSObject;

// Hands one reference of `object` to the innermost pool of this thread.
void AutoreleasePoolAdd(const NSObject* object);

#endif  // PLATFORM_FOUNDATION_AUTORELEASE_POOL_INTERNAL_H_
