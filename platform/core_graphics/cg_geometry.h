// CoreGraphics geometry: points, sizes and rectangles in CGFloat.

#ifndef PLATFORM_CORE_GRAPHICS_CG_GEOMETRY_H_
#define PLATFORM_CORE_GRAPHICS_CG_GEOMETRY_H_

using CGFloat = double;

struct CGPoint {
  CGFloat x = 0;
  CGFloat y = 0;
  // Compares the members as doubles: 0.0 equals -0.0, and a point holding a NaN is unequal even to
  // itself.
  friend bool operator==(const CGPoint&, const CGPoint&) = default;
};

struct CGSize {
  CGFloat width = 0;
  CGFloat height = 0;
  friend bool operator==(const CGSize&, const CGSize&) = default;
};

struct CGRect {
  CGPoint origin;
  CGSize size;
  friend bool operator==(const CGRect&, const CGRect&) = default;
};

inline CGPoint CGPointMake(CGFloat x, CGFloat y) {
  return CGPoint{x, y};
}

inline CGSize CGSizeMake(CGFloat width, CGFloat height) {
  return CGSize{width, height};
}

inline CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat width, CGFloat height) {
  return CGRect{CGPoint{x, y}, CGSize{width, height}};
}

inline bool CGRectEqualToRect(CGRect a, CGRect b) {
  // No tolerance and no normalising: x 10 with width -10 differs from x 0 with width 10, though
  // both cover the same span.
  return a == b;
}

#endif  // PLATFORM_CORE_GRAPHICS_CG_GEOMETRY_H_
