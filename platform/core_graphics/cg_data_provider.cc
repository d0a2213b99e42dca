/*
 * Wraps bytes that it does not own in a reference-counted object and reports through a callback
 * when the last reference goes. Copying builds a separate data object, so a copy may outlive the
 * provider and its bytes.
 */
#include "platform/core_graphics/cg_data_provider.h"

#include "platform/foundation/cf_base.h"

#include <stdint.h>

#include <vector>

CGDataProvider::CGDataProvider(void* info,
                               const void* data,
                               size_t size,
                               CGDataProviderReleaseDataCallback release_data)
    : info_(info), data_(data), size_(size), release_data_(release_data) {}

CGDataProvider::~CGDataProvider() {
  // With a null callback the bytes are left as they are.
  if (release_data_) {
    release_data_(info_, data_, size_);
  }
}

CGDataProviderRef CGDataProviderCreateWithData(
    void* info,
    const void* data,
    size_t size,
    CGDataProviderReleaseDataCallback release_data) {
  return NSObject::alloc<CGDataProvider>(info, data, size, release_data);
}

CFDataRef CGDataProviderCopyData(CGDataProviderRef provider) {
  // The cast makes the pointer arithmetic count bytes: with a size of 48 the range ends at first +
  // 48.
  const auto* first = static_cast<const uint8_t*>(provider->data());
  return NSObject::alloc<NSData>(
      std::vector<uint8_t>(first, first + provider->size()));
}

void CGDataProviderRelease(CGDataProviderRef provider) {
  ReleaseIfNotNull(provider);
}
