// CGDataProvider: bytes that an image reads, with a callback that the
// provider calls when it is deallocated.

#ifndef PLATFORM_CORE_GRAPHICS_CG_DATA_PROVIDER_H_
#define PLATFORM_CORE_GRAPHICS_CG_DATA_PROVIDER_H_

#include <stddef.h>

#include "platform/foundation/ns_data.h"
#include "platform/foundation/ns_object.h"

using CGDataProviderReleaseDataCallback = void (*)(void* info,
                                                   const void* data,
                                                   size_t size);

class CGDataProvider : public NSObject {
 public:
  CGDataProvider(void* info,
                 const void* data,
                 size_t size,
                 CGDataProviderReleaseDataCallback release_data);

  const void* data() const { return data_; }
  size_t size() const { return size_; }

 protected:
  // Calls the release callback, on the thread that dropped the last
  // reference.
  ~CGDataProvider() override;

 private:
  void* const info_;
  const void* const data_;
  const size_t size_;
  const CGDataProviderReleaseDataCallback release_data_;
};

using CGDataProviderRef = CGDataProvider*;

// A provider of the `size` bytes at `data`, which it does not copy: they must
// stay valid until the provider calls `release_data(info, data, size)` (may
// be null) as it is deallocated. One reference for the caller.
CGDataProviderRef CGDataProviderCreateWithData(
    void* info,
    const void* data,
    size_t size,
    CGDataProviderReleaseDataCallback release_data);
// A copy of the provider's bytes, with one reference for the caller.
CFDataRef CGDataProviderCopyData(CGDataProviderRef provider);
// Null-safe.
void CGDataProviderRelease(CGDataProviderRef provider);

#endif  // PLATFORM_CORE_GRAPHICS_CG_DATA_PROVIDER_H_
