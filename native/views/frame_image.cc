#include "native/views/frame_image.h"

#include <memory>

#include "native/shared_memory/row_copy.h"

#include "platform/core_graphics/cg_color_space.h"
#include "platform/core_graphics/cg_data_provider.h"
#include "platform/core_graphics/cg_image.h"
#include "platform/foundation/ns_geometry.h"

namespace {

constexpr int64_t kBytesPerPixel = 4;
constexpr CGBitmapInfo kFrameBitmapInfo =
    kCGBitmapByteOrder32Little | kCGImageAlphaNoneSkipFirst;
static_assert(kFrameBitmapInfo == 0x2006);

// The data provider's release callback: its info pointer is the buffer.
void ReturnFrameBuffer(void* info, const void* data, size_t size) {
  FrameBufferPool::Return(
      std::unique_ptr<FrameBuffer>(static_cast<FrameBuffer*>(info)));
}

}  // namespace

bool FrameFits(int32_t width, int32_t height, int32_t size) {
  // Compared in whole pixels: width x height is below 2^62 for any two
  // int32 sides, so nothing here can overflow, while the product with the
  // 4 bytes of a pixel could pass 2^63.
  return width > 0 && height > 0 &&
         int64_t{width} * int64_t{height} <= int64_t{size} / kBytesPerPixel;
}

ScopedTypeRef<NSImage*> CreateFrameImage(FrameBufferPool& pool,
                                         const uint8_t* bytes,
                                         int32_t size,
                                         int32_t width,
                                         int32_t height) {
  if (!FrameFits(width, height, size)) {
    return {};
  }
  const size_t length = static_cast<size_t>(size);
  std::unique_ptr<FrameBuffer> buffer = pool.Take(length);
  if (!buffer) {
    return {};
  }
  CopyFrame(buffer->data(), bytes, length);
  ScopedTypeRef<CGDataProviderRef> provider(
      CGDataProviderCreateWithData(buffer.get(), buffer->data(), length,
                                   ReturnFrameBuffer),
      OwnershipPolicy::kAssume);
  if (!provider) {
    return {};
  }
  // From here on the provider owns the buffer.
  static_cast<void>(buffer.release());
  ScopedTypeRef<CGColorSpaceRef> color_space(CGColorSpaceCreateDeviceRGB(),
                                             OwnershipPolicy::kAssume);
  ScopedTypeRef<CGImageRef> image(
      CGImageCreate(static_cast<size_t>(width), static_cast<size_t>(height),
                    /*bits_per_component=*/8, /*bits_per_pixel=*/32,
                    static_cast<size_t>(width) * kBytesPerPixel,
                    color_space.get(), kFrameBitmapInfo, provider.get(),
                    /*decode=*/nullptr, /*should_interpolate=*/true,
                    kCGRenderingIntentDefault),
      OwnershipPolicy::kAssume);
  if (!image) {
    return {};
  }
  NSImage* ns_image = NSObject::alloc<NSImage>();
  ns_image->initWithCGImage(image.get(), NSMakeSize(width, height));
  return ScopedTypeRef<NSImage*>(ns_image, OwnershipPolicy::kAssume);
}
