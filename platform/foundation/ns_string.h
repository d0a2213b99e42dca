// NSString: immutable text, held as UTF-16 code units as on the platform.

#ifndef PLATFORM_FOUNDATION_NS_STRING_H_
#define PLATFORM_FOUNDATION_NS_STRING_H_

#include <stdint.h>

#include <mutex>
#include <string>

#include "platform/foundation/ns_object.h"
#include "platform/foundation/ns_range.h"

using unichar = uint16_t;

class NSString;
using CFStringRef = const NSString*;

class NSString : public NSObject {
 public:
  // A new autoreleased string of the NUL-terminated UTF-8 `bytes`; nil when
  // `bytes` is null or not valid UTF-8 (overlong forms, surrogates and code
  // points above U+10FFFF are not valid).
  static NSString* stringWithUTF8String(const char* bytes);
  // A new autoreleased string of the first `length` UTF-16 code units of
  // `characters`, as they are (a lone surrogate stays one); null
  // `characters` with a length of 0 is the empty string.
  static NSString* stringWithCharacters(const unichar* characters,
                                        NSUInteger length);

  // A new autoreleased string of `format` with the arguments, converted as
  // printf converts them ("%ld" gives signed decimal text). Objects (%@) are
  // not supported: a format with one aborts the process. nil when the result
  // is not valid UTF-8.
  static NSString* stringWithFormat(const NSString* format, ...);

  // The stand-in's form of a string literal (@"..." or CFSTR("...")): a
  // string that is never deallocated, for global constants. `utf8` must be
  // valid UTF-8.
  static NSString* constantString(const char* utf8);

  // The text as NUL-terminated UTF-8, valid until the autorelease pool that
  // is current on the calling thread drains (the string stays alive at least
  // that long).
  const char* UTF8String() const;
  // The length in UTF-16 code units.
  NSUInteger length() const;
  // The code unit at `index`; an index past the end aborts the process.
  unichar characterAtIndex(NSUInteger index) const;
  // Copies all length() code units into `buffer`, which must hold that
  // many; writes nothing beyond them (no terminator).
  void getCharacters(unichar* buffer) const;
  // Copies the code units of `range` into `buffer`, which has room for
  // range.length of them; a range past the end aborts the process.
  void getCharacters(unichar* buffer, NSRange range) const;
  bool isEqualToString(const NSString* other) const;

  bool isEqual(const NSObject* other) const override;
  NSUInteger hash() const override;
  NSString* description() const override;

  // [NSString class]: the runtime class "NSString" of every string.
  static objc_class* class_object();

  explicit NSString(std::u16string characters);

 protected:
  ~NSString() override;
  objc_class* RuntimeClass() const override;

 private:
  const std::u16string characters_;
  // The UTF-8 form, made on the first UTF8String().
  mutable std::once_flag utf8_once_;
  mutable std::string utf8_;
};

#endif  // PLATFORM_FOUNDATION_NS_STRING_H_
