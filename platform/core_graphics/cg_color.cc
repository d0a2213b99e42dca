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

bool CGColorEqualToColor(CGColorRef a, CGColorRef b) {
  if (a == b) {
    return true;
  }
  if (!a || !b) {
    return false;
  }
  for (int i = 0; i < 4; ++i) {
    if (a->components()[i] != b->components()[i]) {
      return false;
    }
  }
  return true;
}

CGColorRef CGColorRetain(CGColorRef color) {
  return RetainIfNotNull(color);
}

void CGColorRelease(CGColorRef color) {
  ReleaseIfNotNull(color);
}
