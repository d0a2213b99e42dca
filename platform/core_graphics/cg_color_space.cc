/*
 * Creates colour spaces tagged with the RGB model, reads the model back and drops references;
 * reading dereferences its argument, so only release accepts null.
 */
#include "platform/core_graphics/cg_color_space.h"

#include "platform/foundation/cf_base.h"

CGColorSpace::CGColorSpace(CGColorSpaceModel model) : model_(model) {}

CGColorSpace::~CGColorSpace() = default;

CGColorSpaceRef CGColorSpaceCreateDeviceRGB() {
  return NSObject::alloc<CGColorSpace>(kCGColorSpaceModelRGB);
}

CGColorSpaceModel CGColorSpaceGetModel(CGColorSpaceRef space) {
  return space->model();
}

void CGColorSpaceRelease(CGColorSpaceRef space) {
  ReleaseIfNotNull(space);
}
