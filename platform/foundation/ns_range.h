// NSRange: a run of indexes, as a start and a length.

#ifndef PLATFORM_FOUNDATION_NS_RANGE_H_
#define PLATFORM_FOUNDATION_NS_RANGE_H_

#include "platform/foundation/ns_object.h"

struct NSRange {
  NSUInteger location = 0;
  NSUInteger length = 0;
  friend bool operator==(const NSRange&, const NSRange&) = default;
};

inline NSRange NSMakeRange(NSUInteger location, NSUInteger length) {
  return NSRange{location, length};
}

#endif  // PLATFORM_FOUNDATION_NS_RANGE_H_
