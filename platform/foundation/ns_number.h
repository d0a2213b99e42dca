// NSNumber: an immutable boolean, integer or floating-point value; CFBoolean
// is the boolean kind of it, as toll-free bridging makes it on the platform.

#ifndef PLATFORM_FOUNDATION_NS_NUMBER_H_
#define PLATFORM_FOUNDATION_NS_NUMBER_H_

#include <stdint.h>

#include "platform/foundation/cf_base.h"
#include "platform/foundation/ns_object.h"

class NSNumber : public NSObject {
 public:
  enum class Kind { kBool, kInteger, kDouble };

  // New autoreleased numbers.
  static NSNumber* numberWithBool(bool value);
  static NSNumber* numberWithInt(int value);
  static NSNumber* numberWithUnsignedInt(unsigned int value);
  static NSNumber* numberWithLongLong(long long value);
  static NSNumber* numberWithDouble(double value);

  // The value converted as C converts it.
  bool boolValue() const;
  int intValue() const;
  unsigned int unsignedIntValue() const;
  long long longLongValue() const;
  double doubleValue() const;

  // Numbers are equal when their values are (true equals 1).
  bool isEqual(const NSObject* other) const override;
  NSUInteger hash() const override;
  NSString* description() const override;

  NSNumber(Kind kind, int64_t integer, double floating);

 protected:
  ~NSNumber() override;

 private:
  friend const NSNumber* MakeConstantBoolean(bool value);
  friend CFTypeID CFGetTypeID(CFTypeRef cf);

  const Kind kind_;
  const int64_t integer_;
  const double floating_;
};

using CFBooleanRef = const NSNumber*;

// The two boolean constants; never deallocated.
extern const CFBooleanRef kCFBooleanTrue;
extern const CFBooleanRef kCFBooleanFalse;

bool CFBooleanGetValue(CFBooleanRef boolean);

#endif  // PLATFORM_FOUNDATION_NS_NUMBER_H_
