// NSData: an immutable byte buffer; CFData is the same object.

#ifndef PLATFORM_FOUNDATION_NS_DATA_H_
#define PLATFORM_FOUNDATION_NS_DATA_H_

#include <stdint.h>

#include <vector>

#include "platform/foundation/cf_base.h"
#include "platform/foundation/ns_object.h"

class NSData : public NSObject {
 public:
  // A new autoreleased copy of `length` bytes from `bytes`.
  static NSData* dataWithBytes(const void* bytes, NSUInteger length);

  // The first byte, valid while the data lives; null when empty.
  const void* bytes() const;
  NSUInteger length() const;

  explicit NSData(std::vector<uint8_t> bytes);

 protected:
  ~NSData() override;

 private:
  const std::vector<uint8_t> bytes_;
};

using CFDataRef = const NSData*;

const uint8_t* CFDataGetBytePtr(CFDataRef data);
CFIndex CFDataGetLength(CFDataRef data);

#endif  // PLATFORM_FOUNDATION_NS_DATA_H_
