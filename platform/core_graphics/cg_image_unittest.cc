/*
 * Checks what an image reports, how long it keeps its provider and which descriptions creation
 * refuses. One test follows a single image from creation to its last release and records the
 * provider's callback in a log; the other runs a table of accepted and refused formats. Both use
 * retain counts as evidence of who holds a reference.
 */
#include "platform/core_graphics/cg_image.h"

#include <stdint.h>

#include <vector>

#include "gtest/gtest.h"
#include "platform/core_graphics/cg_color_space.h"
#include "platform/core_graphics/cg_data_provider.h"
#include "platform/foundation/cf_base.h"
#include "platform/foundation/scoped_typeref.h"

namespace {

constexpr CGBitmapInfo kBgrx =
    kCGBitmapByteOrder32Little | kCGImageAlphaNoneSkipFirst;

// Reached through the provider's info pointer, so a log must outlive the provider that writes to
// it.
struct ReleaseLog {
  int calls = 0;
  void* info = nullptr;
  const void* data = nullptr;
  size_t size = 0;
};

void LogRelease(void* info, const void* data, size_t size) {
  auto* log = static_cast<ReleaseLog*>(info);
  // Counting, rather than setting a flag, lets the test tell one release from two.
  ++log->calls;
  log->info = info;
  log->data = data;
  log->size = size;
}

TEST(CGImageTest, ImageKeepsItsProviderUntilTheLastReferenceGoes) {
  // 3 x 2 pixels of 4 bytes make 24 bytes, exactly the two 12-byte rows that the image reads.
  std::vector<uint8_t> pixels(4 * 3 * 2, 7);
  ReleaseLog log;
  CGDataProviderRef provider = CGDataProviderCreateWithData(
      &log, pixels.data(), pixels.size(), LogRelease);
  CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
  CGImageRef image = CGImageCreate(3, 2, 8, 32, 12, space, kBgrx, provider,
                                   nullptr, true, kCGRenderingIntentDefault);
  ASSERT_TRUE(image);
  // One reference is the test's, the other the image's.
  EXPECT_EQ(2, CFGetRetainCount(provider));
  EXPECT_EQ(2, CFGetRetainCount(space));
  CGDataProviderRelease(provider);
  CGColorSpaceRelease(space);
  // The image still holds the provider, so giving up the test's references must not trigger the
  // callback.
  EXPECT_EQ(0, log.calls);

  EXPECT_EQ(3u, CGImageGetWidth(image));
  EXPECT_EQ(2u, CGImageGetHeight(image));
  EXPECT_EQ(8u, CGImageGetBitsPerComponent(image));
  EXPECT_EQ(32u, CGImageGetBitsPerPixel(image));
  EXPECT_EQ(12u, CGImageGetBytesPerRow(image));
  EXPECT_EQ(kBgrx, CGImageGetBitmapInfo(image));
  EXPECT_TRUE(CGImageGetShouldInterpolate(image));
  EXPECT_EQ(kCGRenderingIntentDefault, CGImageGetRenderingIntent(image));
  EXPECT_EQ(kCGColorSpaceModelRGB,
            CGColorSpaceGetModel(CGImageGetColorSpace(image)));
  CFDataRef copy = CGDataProviderCopyData(CGImageGetDataProvider(image));
  EXPECT_EQ(
      std::vector<uint8_t>(CFDataGetBytePtr(copy),
                           CFDataGetBytePtr(copy) + CFDataGetLength(copy)),
      pixels);
  CFRelease(copy);

  // The image's last reference takes the provider with it, so the callback runs inside this call.
  CGImageRelease(image);
  EXPECT_EQ(1, log.calls);
  EXPECT_EQ(&log, log.info);
  EXPECT_EQ(pixels.data(), log.data);
  EXPECT_EQ(pixels.size(), log.size);
}

TEST(CGImageTest, CreateRefusesWhatIsNotABitmapOrReadsPastItsBytes) {
  // Four 32-bit pixels take 16 bytes, so three 16-byte rows read 48 bytes and 20-byte rows read 2
  // x 20 + 16 = 56. SIZE_MAX / 8 rows of 16 bytes need more than size_t can hold; that case must
  // be refused, not wrap to a small number that fits.
  struct Case {
    const char* what;
    size_t width, height, bits_per_component, bits_per_pixel, bytes_per_row;
    size_t provider_size;
    bool made;
  } cases[] = {
      {"exact fit", 4, 3, 8, 32, 16, 48, true},
      {"last row without padding", 4, 3, 8, 32, 20, 56, true},
      {"one byte short", 4, 3, 8, 32, 16, 47, false},
      {"zero width", 0, 3, 8, 32, 16, 48, false},
      {"zero height", 4, 0, 8, 32, 16, 48, false},
      {"row shorter than the pixels", 4, 3, 8, 32, 15, 48, false},
      {"no component size", 4, 3, 0, 32, 16, 48, false},
      {"rows overflow", 4, SIZE_MAX / 8, 8, 32, 16, 48, false},
  };
  // Must be at least as large as the biggest provider_size in the table, 56.
  std::vector<uint8_t> bytes(64);
  ScopedTypeRef<CGColorSpaceRef> space(CGColorSpaceCreateDeviceRGB(),
                                       OwnershipPolicy::kAssume);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTypeRef<CGDataProviderRef> provider(
        CGDataProviderCreateWithData(nullptr, bytes.data(), c.provider_size,
                                     nullptr),
        OwnershipPolicy::kAssume);
    ScopedTypeRef<CGImageRef> image(
        CGImageCreate(c.width, c.height, c.bits_per_component, c.bits_per_pixel,
                      c.bytes_per_row, space.get(), kBgrx, provider.get(),
                      nullptr, false, kCGRenderingIntentDefault),
        OwnershipPolicy::kAssume);
    EXPECT_EQ(c.made, static_cast<bool>(image));
    // A made image adds its own reference; a refused one must leave the test's as the only one.
    EXPECT_EQ(c.made ? 2 : 1, CFGetRetainCount(provider.get()));
  }
}

}  // namespace
