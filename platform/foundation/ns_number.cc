/*
 * Holds a boolean or integer in integer_ and a double in floating_, with kind_ saying which of the
 * two counts; the other is zero. The accessors convert from the active field, and equality,
 * hashing and description build on the same choice.
 */
#include "platform/foundation/ns_number.h"

#include <stdio.h>

#include <functional>

#include "platform/foundation/ns_string.h"

namespace {

NSNumber* Autoreleased(NSNumber* number) {
  number->autorelease();
  return number;
}

}  // namespace

const NSNumber* MakeConstantBoolean(bool value) {
  NSNumber* number =
      NSObject::alloc<NSNumber>(NSNumber::Kind::kBool, value ? 1 : 0, 0.0);
  // The constants skip autorelease, unlike the numbers from the factories.
  number->MakeConstant();
  return number;
}

const CFBooleanRef kCFBooleanTrue = MakeConstantBoolean(true);
const CFBooleanRef kCFBooleanFalse = MakeConstantBoolean(false);

NSNumber::NSNumber(Kind kind, int64_t integer, double floating)
    : kind_(kind), integer_(integer), floating_(floating) {}

NSNumber::~NSNumber() = default;

NSNumber* NSNumber::numberWithBool(bool value) {
  return Autoreleased(alloc<NSNumber>(Kind::kBool, value ? 1 : 0, 0.0));
}

NSNumber* NSNumber::numberWithInt(int value) {
  return Autoreleased(alloc<NSNumber>(Kind::kInteger, value, 0.0));
}

NSNumber* NSNumber::numberWithUnsignedInt(unsigned int value) {
  return Autoreleased(alloc<NSNumber>(Kind::kInteger, value, 0.0));
}

NSNumber* NSNumber::numberWithLongLong(long long value) {
  return Autoreleased(alloc<NSNumber>(Kind::kInteger, value, 0.0));
}

NSNumber* NSNumber::numberWithDouble(double value) {
  return Autoreleased(alloc<NSNumber>(Kind::kDouble, 0, value));
}

bool NSNumber::boolValue() const {
  // Tests the double itself, without truncating first: 0.5 gives true although its intValue is 0.
  return kind_ == Kind::kDouble ? floating_ != 0.0 : integer_ != 0;
}

int NSNumber::intValue() const {
  // Goes through 64 bits, so an unsigned 4294967295 is stored intact and becomes -1 only here.
  return static_cast<int>(longLongValue());
}

unsigned int NSNumber::unsignedIntValue() const {
  return static_cast<unsigned int>(longLongValue());
}

long long NSNumber::longLongValue() const {
  // Truncates toward zero, so -2.7 gives -2; the conversion is defined only when the result fits a
  // long long.
  return kind_ == Kind::kDouble ? static_cast<long long>(floating_) : integer_;
}

double NSNumber::doubleValue() const {
  return kind_ == Kind::kDouble ? floating_ : static_cast<double>(integer_);
}

bool NSNumber::isEqual(const NSObject* other) const {
  const auto* number = dynamic_cast<const NSNumber*>(other);
  if (!number) {
    return false;
  }
  // One double is enough to compare as doubles, so integer 1 equals 1.0. Two integers are compared
  // exactly, without rounding.
  if (kind_ == Kind::kDouble || number->kind_ == Kind::kDouble) {
    return doubleValue() == number->doubleValue();
  }
  return integer_ == number->integer_;
}

NSUInteger NSNumber::hash() const {
  // Since 1 and 1.0 are equal they must hash alike, so every kind hashes as a double. Large
  // integers such as 9007199254740992 and 9007199254740993 then share a hash while staying
  // unequal, which a hash allows.
  return std::hash<double>()(doubleValue());
}

NSString* NSNumber::description() const {
  char text[32];
  if (kind_ == Kind::kDouble) {
    // Seventeen significant digits are enough to tell any two doubles apart, at the price of 0.1
    // printing as 0.10000000000000001. The longest results, about 24 characters, fit the buffer.
    snprintf(text, sizeof(text), "%.17g", floating_);
  } else {
    snprintf(text, sizeof(text), "%lld", static_cast<long long>(integer_));
  }
  return NSString::stringWithUTF8String(text);
}

bool CFBooleanGetValue(CFBooleanRef boolean) {
  return boolean->boolValue();
}
