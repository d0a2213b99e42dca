// CGColor: an immutable colour, here always RGBA.

#ifndef PLATFORM_CORE_GRAPHICS_CG_COLOR_H_
#define PLATFORM_CORE_GRAPHICS_CG_COLOR_H_

#include <stddef.h>

#include "platform/core_graphics/cg_geometry.h"
#include "platform/foundation/ns_object.h"

class CGColor : public NSObject {
 public:
  CGColor(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);

  // Red, green, blue and alpha.
  const CGFloat* components() const { return components_; }

 protected:
  ~CGColor() override;

 private:
  const CGFloat components_[4];
};

using CGColorRef = CGColor*;

// A new colour with one reference for the caller.
CGColorRef CGColorCreateSRGB(CGFloat red,
                             CGFloat green,
                             CGFloat blue,
                             CGFloat alpha);
// The four components, red, green, blue and alpha.
size_t CGColorGetNumberOfComponents(CGColorRef color);
const CGFloat* CGColorGetComponents(CGColorRef color);
// Null-safe.
void CGColorRelease(CGColorRef color);

#endif  // PLATFORM_CORE_GRAPHICS_CG_COLOR_H_
