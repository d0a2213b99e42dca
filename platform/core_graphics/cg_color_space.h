// CGColorSpace: here only the device RGB space.

#ifndef PLATFORM_CORE_GRAPHICS_CG_COLOR_SPACE_H_
#define PLATFORM_CORE_GRAPHICS_CG_COLOR_SPACE_H_

#include <stddef.h>

#include "platform/foundation/ns_object.h"

enum CGColorSpaceModel : int {
  kCGColorSpaceModelUnknown = -1,
  kCGColorSpaceModelMonochrome = 0,
  kCGColorSpaceModelRGB = 1,
};

class CGColorSpace : public NSObject {
 public:
  explicit CGColorSpace(CGColorSpaceModel model);

  CGColorSpaceModel model() const { return model_; }

 protected:
  ~CGColorSpace() override;

 private:
  const CGColorSpaceModel model_;
};

using CGColorSpaceRef = CGColorSpace*;

// A new device RGB colour space with one reference for the caller.
CGColorSpaceRef CGColorSpaceCreateDeviceRGB();
CGColorSpaceModel CGColorSpaceGetModel(CGColorSpaceRef space);
// Null-safe.
void CGColorSpaceRelease(CGColorSpaceRef space);

#endif  // PLATFORM_CORE_GRAPHICS_CG_COLOR_SPACE_H_
