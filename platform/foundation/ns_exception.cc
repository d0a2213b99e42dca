/*
 * Builds autoreleased exceptions and throws them by pointer. The static raise() wraps its C string
 * in an NSString, makes the exception and hands it to the member raise(), which does the throw.
 */
#include "platform/foundation/ns_exception.h"

NSExceptionName const NSGenericException =
    NSString::constantString("NSGenericException");
NSExceptionName const NSRangeException =
    NSString::constantString("NSRangeException");
NSExceptionName const NSInvalidArgumentException =
    NSString::constantString("NSInvalidArgumentException");

NSException::NSException(NSExceptionName name, NSString* reason)
    : name_(name, OwnershipPolicy::kRetain),
      reason_(reason, OwnershipPolicy::kRetain) {}

NSException::~NSException() = default;

NSException* NSException::exceptionWithName(NSExceptionName name,
                                            NSString* reason) {
  NSException* exception = alloc<NSException>(name, reason);
  exception->autorelease();
  return exception;
}

void NSException::raise(NSExceptionName name, const char* reason) {
  exceptionWithName(name, NSString::stringWithUTF8String(reason))->raise();
}

void NSException::raise() {
  // The thrown type is NSException* even for an object of a derived class, so a handler for a
  // derived pointer type does not match.
  throw this;
}

NSExceptionName NSException::name() const {
  return name_.get();
}

NSString* NSException::reason() const {
  return reason_.get();
}
