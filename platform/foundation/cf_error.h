// CFError: an error with a domain and a code, as the frameworks hand back
// through their error out-parameters; toll-free bridged as NSError.

#ifndef PLATFORM_FOUNDATION_CF_ERROR_H_
#define PLATFORM_FOUNDATION_CF_ERROR_H_

#include "platform/foundation/cf_base.h"
#include "platform/foundation/ns_dictionary.h"
#include "platform/foundation/ns_object.h"
#include "platform/foundation/ns_string.h"
#include "platform/foundation/scoped_typeref.h"

class NSError : public NSObject {
 public:
  NSError(NSString* domain, NSInteger code);

  NSString* domain() const;
  NSInteger code() const;

 protected:
  ~NSError() override;

 private:
  const ScopedTypeRef<NSString*> domain_;
  const NSInteger code_;
};

using CFErrorRef = NSError*;

// A new error, owned by the caller (CFRelease); `user_info` is not kept.
CFErrorRef CFErrorCreate(CFAllocatorRef allocator,
                         CFStringRef domain,
                         CFIndex code,
                         CFDictionaryRef user_info);
CFIndex CFErrorGetCode(CFErrorRef error);
CFStringRef CFErrorGetDomain(CFErrorRef error);

// The domain of the Unix errno codes.
extern const CFStringRef kCFErrorDomainPOSIX;

#endif  // PLATFORM_FOUNDATION_CF_ERROR_H_
