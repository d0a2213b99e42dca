/*
 * Checks a bitmap description against its provider before an image exists, then serves the stored
 * format through plain accessors. Creation works out how many bytes the image would read and
 * refuses when that is 0 or more than the provider holds. An image has its own references to the
 * colour space and provider, so the caller may release both right after creation. The getters
 * dereference the image and add no references; only retain and release accept null.
 */
#include "platform/core_graphics/cg_image.h"

#include "platform/foundation/cf_base.h"

#include <limits>

CGImage::CGImage(const Format& format,
                 CGColorSpaceRef color_space,
                 CGDataProviderRef provider)
    : format_(format),
      color_space_(color_space, OwnershipPolicy::kRetain),
      provider_(provider, OwnershipPolicy::kRetain) {}

CGImage::~CGImage() = default;

namespace {

// The bytes that an image of `format` reads; 0 when it does not describe a
// bitmap or the number does not fit.
size_t BytesRead(const CGImage::Format& format) {
  constexpr size_t kMax = std::numeric_limits<size_t>::max();
  // The order matters: by the time the division is reached, bits_per_pixel is at least a nonzero
  // bits_per_component, so it is not 0.
  if (format.width == 0 || format.height == 0 ||
      format.bits_per_component == 0 ||
      format.bits_per_pixel < format.bits_per_component ||
      format.width > kMax / format.bits_per_pixel) {
    return 0;
  }
  // Rounds up to whole bytes: 3 pixels of 1 bit take (3 + 7) / 8 = 1 byte, 4 pixels of 32 bits
  // take 135 / 8 = 16.
  const size_t row_bytes = (format.width * format.bits_per_pixel + 7) / 8;
  if (format.bytes_per_row < row_bytes ||
      format.height - 1 > (kMax - row_bytes) / format.bytes_per_row) {
    return 0;
  }
  // The last row needs no padding: 4 x 3 pixels of 32 bits in 20-byte rows read 2 x 20 + 16 = 56
  // bytes, not 60.
  return (format.height - 1) * format.bytes_per_row + row_bytes;
}

}  // namespace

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
                         CGColorRenderingIntent intent) {
  const CGImage::Format format{
      width,         height,      bits_per_component, bits_per_pixel,
      bytes_per_row, bitmap_info, should_interpolate, intent};
  const size_t bytes = BytesRead(format);
  // The null test on provider must precede the call to size(). Nothing has been retained yet, so a
  // refusal leaves the caller's references as they were.
  if (bytes == 0 || !space || !provider || decode || provider->size() < bytes) {
    return nullptr;
  }
  return NSObject::alloc<CGImage>(format, space, provider);
}

size_t CGImageGetWidth(CGImageRef image) {
  return image->format().width;
}

size_t CGImageGetHeight(CGImageRef image) {
  return image->format().height;
}

size_t CGImageGetBitsPerComponent(CGImageRef image) {
  return image->format().bits_per_component;
}

size_t CGImageGetBitsPerPixel(CGImageRef image) {
  return image->format().bits_per_pixel;
}

size_t CGImageGetBytesPerRow(CGImageRef image) {
  return image->format().bytes_per_row;
}

CGBitmapInfo CGImageGetBitmapInfo(CGImageRef image) {
  return image->format().bitmap_info;
}

bool CGImageGetShouldInterpolate(CGImageRef image) {
  return image->format().should_interpolate;
}

CGColorRenderingIntent CGImageGetRenderingIntent(CGImageRef image) {
  return image->format().intent;
}

CGColorSpaceRef CGImageGetColorSpace(CGImageRef image) {
  return image->color_space();
}

CGDataProviderRef CGImageGetDataProvider(CGImageRef image) {
  return image->provider();
}

CGImageRef CGImageRetain(CGImageRef image) {
  return RetainIfNotNull(image);
}

void CGImageRelease(CGImageRef image) {
  ReleaseIfNotNull(image);
}
