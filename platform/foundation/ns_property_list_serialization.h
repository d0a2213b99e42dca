// NSPropertyListSerialization: property lists written as the platform writes
// them, by libplist.

#ifndef PLATFORM_FOUNDATION_NS_PROPERTY_LIST_SERIALIZATION_H_
#define PLATFORM_FOUNDATION_NS_PROPERTY_LIST_SERIALIZATION_H_

#include "platform/foundation/ns_object.h"

class NSData;
class NSError;

using NSPropertyListFormat = NSUInteger;
using NSPropertyListWriteOptions = NSUInteger;

inline constexpr NSPropertyListFormat NSPropertyListOpenStepFormat = 1;
inline constexpr NSPropertyListFormat NSPropertyListXMLFormat_v1_0 = 100;
inline constexpr NSPropertyListFormat NSPropertyListBinaryFormat_v1_0 = 200;

// The platform's code for a property list that cannot be written.
inline constexpr NSInteger NSPropertyListWriteInvalidError = 3851;

class NSPropertyListSerialization {
 public:
  // The bytes of `plist` in `format`, autoreleased. The stand-in writes the
  // XML format only, and in it strings, data and arrays of them (the forms
  // this system serialises); a string's lone surrogate is written as
  // U+FFFD. nil for nil, another kind of object anywhere in the list, or
  // another format;
  // then `error`, when given, receives an autoreleased error of the Cocoa
  // domain with NSPropertyListWriteInvalidError. `options` is unused, as on
  // the platform. Any thread.
  static NSData* dataWithPropertyList(const NSObject* plist,
                                      NSPropertyListFormat format,
                                      NSPropertyListWriteOptions options,
                                      NSError** error);
};

#endif  // PLATFORM_FOUNDATION_NS_PROPERTY_LIST_SERIALIZATION_H_
