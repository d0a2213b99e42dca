/*
 * Wraps an sRGB CGColor in each colour object and shares one light gray.
 */
#include "platform/appkit/ns_color.h"

NSColor::NSColor(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
    : cg_color_(CGColorCreateSRGB(red, green, blue, alpha),
                OwnershipPolicy::kAssume) {}

NSColor::~NSColor() = default;

NSColor* NSColor::lightGrayColor() {
  // Runs once even when first calls race, as C++ guarantees for local statics.
  static NSColor* const color = [] {
    NSColor* gray = alloc<NSColor>(2.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0, 1.0);
    gray->MakeConstant();
    return gray;
  }();
  return color;
}

CGColorRef NSColor::CGColor() const {
  return cg_color_.get();
}
