// CoreFoundation's base: CFTypeRef and its reference counting. Every
// CoreFoundation-style type of the stand-in is an NSObject underneath (as
// toll-free bridging makes it on the platform), so CFRetain and CFRelease
// share NSObject's count.

#ifndef PLATFORM_FOUNDATION_CF_BASE_H_
#define PLATFORM_FOUNDATION_CF_BASE_H_

#include "platform/foundation/ns_object.h"

using CFTypeRef = const NSObject*;
using CFIndex = long;
using CFTypeID = unsigned long;

// Allocators are not modelled: every object comes from the heap.
using CFAllocatorRef = const void*;
inline constexpr CFAllocatorRef kCFAllocatorDefault = nullptr;

// Adds a reference and returns `cf`. A null `cf` aborts the process, as it
// crashes on the platform.
CFTypeRef CFRetain(CFTypeRef cf);
// Drops a reference; the last one deletes the object. A null `cf` aborts.
void CFRelease(CFTypeRef cf);
// The number of references, for tests.
CFIndex CFGetRetainCount(CFTypeRef cf);

// The type of `cf`: one of the type ids below, or another id for a type
// that has none of them. A boolean NSNumber is a CFBoolean, any other a
// CFNumber, as on the platform. A null `cf` aborts.
CFTypeID CFGetTypeID(CFTypeRef cf);
CFTypeID CFArrayGetTypeID();
CFTypeID CFBooleanGetTypeID();
CFTypeID CFNumberGetTypeID();
CFTypeID CFStringGetTypeID();
CFTypeID CFDictionaryGetTypeID();
CFTypeID CFDataGetTypeID();

// The null-safe retain and release behind the frameworks' own retain and
// release functions (CGImageRetain, CGColorSpaceRelease, ...).
template <typename T>
T RetainIfNotNull(T object) {
  if (object) {
    object->retain();
  }
  return object;
}
inline void ReleaseIfNotNull(CFTypeRef object) {
  if (object) {
    object->release();
  }
}

#endif  // PLATFORM_FOUNDATION_CF_BASE_H_
