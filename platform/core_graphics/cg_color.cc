/*
 * Colours are reference-counted objects: creation hands out one reference, which the caller gives
 * back through the release function. The component pointer reads storage inside the object, so it
 * is valid only while the colour lives.
 */
#include "platform/core_graphics/cg_color.h"

#include "platform/foundation/cf_base.h"

CGColor::CGColor(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
    : components_{red, green, blue, alpha} {}

CGColor::~CGColor() = default;

CGColorRef CGColorCreateSRGB(CGFloat red,
                             CGFloat green,
                             CGFloat blue,
                             CGFloat alpha) {
  return NSObject::alloc<CGColor>(red, green, blue, alpha);
}

size_t CGColorGetNumberOfComponents(CGColorRef color) {
  return 4;
}

const CGFloat* CGColorGetComponents(CGColorRef color) {
  return color->components();
}

void CGColorRelease(CGColorRef color) {
  ReleaseIfNotNull(color);
}
