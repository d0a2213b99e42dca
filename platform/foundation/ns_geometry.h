// Foundation geometry: on 64-bit platforms NSPoint, NSSize and NSRect are the
// CoreGraphics types.

#ifndef PLATFORM_FOUNDATION_NS_GEOMETRY_H_
#define PLATFORM_FOUNDATION_NS_GEOMETRY_H_

#include "platform/core_graphics/cg_geometry.h"

using NSPoint = CGPoint;
using NSSize = CGSize;
using NSRect = CGRect;

inline NSPoint NSMakePoint(CGFloat x, CGFloat y) {
  return CGPointMake(x, y);
}

inline NSSize NSMakeSize(CGFloat width, CGFloat height) {
  return CGSizeMake(width, height);
}

inline NSRect NSMakeRect(CGFloat x, CGFloat y, CGFloat width, CGFloat height) {
  return CGRectMake(x, y, width, height);
}

#endif  // PLATFORM_FOUNDATION_NS_GEOMETRY_H_
