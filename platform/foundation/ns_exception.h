// NSException: the platform's exception object. Raising one throws its
// pointer as a C++ exception (catch `NSException*`); the exception itself is
// autoreleased, so it stays valid until the pool current at the raise
// drains.

#ifndef PLATFORM_FOUNDATION_NS_EXCEPTION_H_
#define PLATFORM_FOUNDATION_NS_EXCEPTION_H_

#include "platform/foundation/ns_object.h"
#include "platform/foundation/ns_string.h"
#include "platform/foundation/scoped_typeref.h"

using NSExceptionName = NSString*;

// The platform's exception names.
extern NSExceptionName const NSGenericException;
extern NSExceptionName const NSRangeException;
extern NSExceptionName const NSInvalidArgumentException;

class NSException : public NSObject {
 public:
  // A new autoreleased exception; `name` is not nil, `reason` may be.
  static NSException* exceptionWithName(NSExceptionName name, NSString* reason);
  // [NSException raise:format:] with the reason as it stands.
  [[noreturn]] static void raise(NSExceptionName name, const char* reason);

  // Throws this exception.
  [[noreturn]] void raise();

  NSExceptionName name() const;
  NSString* reason() const;

  NSException(NSExceptionName name, NSString* reason);

 protected:
  ~NSException() override;

 private:
  const ScopedTypeRef<NSString*> name_;
  const ScopedTypeRef<NSString*> reason_;
};

#endif  // PLATFORM_FOUNDATION_NS_EXCEPTION_H_
