// CGImage: an immutable bitmap that reads its pixels from a data provider.

#ifndef PLATFORM_CORE_GRAPHICS_CG_IMAGE_H_
#define PLATFORM_CORE_GRAPHICS_CG_IMAGE_H_

#include <stddef.h>
#include <stdint.h>

#include "platform/core_graphics/cg_color_space.h"
#include "platform/core_graphics/cg_data_provider.h"
#include "platform/core_graphics/cg_geometry.h"
#include "platform/foundation/ns_object.h"
#include "platform/foundation/scoped_typeref.h"

using CGBitmapInfo = uint32_t;

// Plain constants rather than enumerations, so that a byte order and an
// alpha kind combine with | as they do in C.
using CGImageAlphaInfo = uint32_t;
inline constexpr CGImageAlphaInfo kCGImageAlphaNone = 0;
inline constexpr CGImageAlphaInfo kCGImageAlphaPremultipliedLast = 1;
inline constexpr CGImageAlphaInfo kCGImageAlphaPremultipliedFirst = 2;
inline constexpr CGImageAlphaInfo kCGImageAlphaLast = 3;
inline constexpr CGImageAlphaInfo kCGImageAlphaFirst = 4;
inline constexpr CGImageAlphaInfo kCGImageAlphaNoneSkipLast = 5;
inline constexpr CGImageAlphaInfo kCGImageAlphaNoneSkipFirst = 6;
inline constexpr CGImageAlphaInfo kCGImageAlphaOnly = 7;

inline constexpr CGBitmapInfo kCGBitmapAlphaInfoMask = 0x1F;
inline constexpr CGBitmapInfo kCGBitmapByteOrderMask = 0x7000;
inline constexpr CGBitmapInfo kCGBitmapByteOrderDefault = 0 << 12;
inline constexpr CGBitmapInfo kCGBitmapByteOrder16Little = 1 << 12;
inline constexpr CGBitmapInfo kCGBitmapByteOrder32Little = 2 << 12;
inline constexpr CGBitmapInfo kCGBitmapByteOrder16Big = 3 << 12;
inline constexpr CGBitmapInfo kCGBitmapByteOrder32Big = 4 << 12;

enum CGColorRenderingIntent : int {
  kCGRenderingIntentDefault = 0,
  kCGRenderingIntentAbsoluteColorimetric = 1,
  kCGRenderingIntentRelativeColorimetric = 2,
  kCGRenderingIntentPerceptual = 3,
  kCGRenderingIntentSaturation = 4,
};

class CGImage : public NSObject {
 public:
  struct Format {
    size_t width;
    size_t height;
    size_t bits_per_component;
    size_t bits_per_pixel;
    size_t bytes_per_row;
    CGBitmapInfo bitmap_info;
    bool should_interpolate;
    CGColorRenderingIntent intent;
  };

  // Retains `color_space` and `provider`.
  CGImage(const Format& format,
          CGColorSpaceRef color_space,
          CGDataProviderRef provider);

  const Format& format() const { return format_; }
  CGColorSpaceRef color_space() const { return color_space_.get(); }
  CGDataProviderRef provider() const { return provider_.get(); }

 protected:
  ~CGImage() override;

 private:
  const Format format_;
  const ScopedTypeRef<CGColorSpaceRef> color_space_;
  const ScopedTypeRef<CGDataProviderRef> provider_;
};

using CGImageRef = CGImage*;

// A new image of width x height pixels read from `provider`, rows of
// `bytes_per_row` bytes; it retains `space` and `provider`. One reference for
// the caller. Null, as on the platform, when the arguments do not describe a
// bitmap (a width, height or component size of 0, a row shorter than width
// pixels, no colour space or provider) and, so that no image ever reads past
// its bytes, when the provider holds fewer than the
// (height - 1) x bytes_per_row + width x bits_per_pixel / 8 bytes that the
// image reads. `decode` is not supported and must be null.
CGImageRef CGImageCreate(size_t width,
                         size_t height,
                         size_t bits_per_component,
                         size_t bits_per_pixel,
                         size_t bytes_per_row,
                         CGColorSpaceRef space,
                         CGBitmapInfo bitmap_info,
                         CGDataProviderRef provider,
                         const CGFloat* decode,
                         bool should_interpolate,
                         CGColorRenderingIntent intent);

size_t CGImageGetWidth(CGImageRef image);
size_t CGImageGetHeight(CGImageRef image);
size_t CGImageGetBitsPerComponent(CGImageRef image);
size_t CGImageGetBitsPerPixel(CGImageRef image);
size_t CGImageGetBytesPerRow(CGImageRef image);
CGBitmapInfo CGImageGetBitmapInfo(CGImageRef image);
bool CGImageGetShouldInterpolate(CGImageRef image);
CGColorRenderingIntent CGImageGetRenderingIntent(CGImageRef image);
// Owned by the image.
CGColorSpaceRef CGImageGetColorSpace(CGImageRef image);
CGDataProviderRef CGImageGetDataProvider(CGImageRef image);
// Null-safe.
CGImageRef CGImageRetain(CGImageRef image);
void CGImageRelease(CGImageRef image);

#endif  // PLATFORM_CORE_GRAPHICS_CG_IMAGE_H_
