/*
 * Implements CFError as an NSError that retains its domain, with C-style functions that forward to
 * it.
 */
#include "platform/foundation/cf_error.h"

const CFStringRef kCFErrorDomainPOSIX =
    NSString::constantString("NSPOSIXErrorDomain");

NSError::NSError(NSString* domain, NSInteger code)
    : domain_(domain, OwnershipPolicy::kRetain), code_(code) {}

NSError::~NSError() = default;

NSString* NSError::domain() const {
  return domain_.get();
}

NSInteger NSError::code() const {
  return code_;
}

CFErrorRef CFErrorCreate(CFAllocatorRef /*allocator*/,
                         CFStringRef domain,
                         CFIndex code,
                         CFDictionaryRef /*user_info*/) {
  // Not autoreleased, so the caller owns the reference; the cast is needed because NSError takes a
  // non-const domain.
  return NSObject::alloc<NSError>(const_cast<NSString*>(domain), code);
}

CFIndex CFErrorGetCode(CFErrorRef error) {
  return error->code();
}

CFStringRef CFErrorGetDomain(CFErrorRef error) {
  return error->domain();
}
