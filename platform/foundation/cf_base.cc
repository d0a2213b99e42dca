/*
 * Maps the C-style reference and type calls onto NSObject. Those that take a reference first check
 * it for null and abort with their own name in the message. CFGetTypeID tells types apart by
 * dynamic casts and returns the same constants as the CF...GetTypeID functions, so callers can
 * compare the two.
 */
#include "platform/foundation/cf_base.h"

#include <stdio.h>
#include <stdlib.h>

#include "platform/foundation/ns_array.h"
#include "platform/foundation/ns_data.h"
#include "platform/foundation/ns_dictionary.h"
#include "platform/foundation/ns_number.h"
#include "platform/foundation/ns_string.h"

namespace {

void CheckNotNull(CFTypeRef cf, const char* function) {
  if (!cf) {
    fprintf(stderr, "platform: %s of a null reference\n", function);
    abort();
  }
}

// Each value must differ from the rest, or comparing ids would confuse two types.
enum : CFTypeID {
  kOtherTypeID = 1,
  kArrayTypeID = 19,
  kBooleanTypeID = 21,
  kNumberTypeID = 22,
  kStringTypeID = 7,
  kDictionaryTypeID = 18,
  kDataTypeID = 20,
};

}  // namespace

CFTypeRef CFRetain(CFTypeRef cf) {
  CheckNotNull(cf, "CFRetain");
  cf->retain();
  return cf;
}

void CFRelease(CFTypeRef cf) {
  CheckNotNull(cf, "CFRelease");
  cf->release();
}

CFIndex CFGetRetainCount(CFTypeRef cf) {
  CheckNotNull(cf, "CFGetRetainCount");
  return static_cast<CFIndex>(cf->retainCount());
}

CFTypeID CFGetTypeID(CFTypeRef cf) {
  CheckNotNull(cf, "CFGetTypeID");
  // The cast also matches subclasses, so an NSMutableArray gives kArrayTypeID.
  if (dynamic_cast<const NSArray*>(cf)) {
    return kArrayTypeID;
  }
  // One class, two ids: numberWithBool(false) gives 21, numberWithInt(1) gives 22.
  if (const auto* number = dynamic_cast<const NSNumber*>(cf)) {
    return number->kind_ == NSNumber::Kind::kBool ? kBooleanTypeID
                                                  : kNumberTypeID;
  }
  if (dynamic_cast<const NSString*>(cf)) {
    return kStringTypeID;
  }
  if (dynamic_cast<const NSDictionary*>(cf)) {
    return kDictionaryTypeID;
  }
  if (dynamic_cast<const NSData*>(cf)) {
    return kDataTypeID;
  }
  return kOtherTypeID;
}

CFTypeID CFArrayGetTypeID() {
  return kArrayTypeID;
}

CFTypeID CFBooleanGetTypeID() {
  return kBooleanTypeID;
}

CFTypeID CFNumberGetTypeID() {
  return kNumberTypeID;
}

CFTypeID CFStringGetTypeID() {
  return kStringTypeID;
}

CFTypeID CFDictionaryGetTypeID() {
  return kDictionaryTypeID;
}

CFTypeID CFDataGetTypeID() {
  return kDataTypeID;
}
