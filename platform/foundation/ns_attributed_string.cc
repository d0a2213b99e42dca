/*
 * Wraps one retained string and forwards equality, hashing and description to it, so two
 * attributed strings are equal exactly when their strings are.
 */
#include "platform/foundation/ns_attributed_string.h"

#include <stdio.h>
#include <stdlib.h>

#include "platform/foundation/ns_string.h"
#include "platform/objc/runtime.h"

NSAttributedString::NSAttributedString(NSString* string)
    : string_(string, OwnershipPolicy::kRetain) {
  if (!string) {
    // initWithString: raises on nil.
    fprintf(stderr, "platform: attributed string of nil\n");
    abort();
  }
}

NSAttributedString::~NSAttributedString() = default;

objc_class* NSAttributedString::class_object() {
  // The static is initialised on the first call only, even when several threads call at once, so
  // the class pair is registered once.
  static objc_class* const cls = [] {
    objc_class* attributed_string =
        objc_allocateClassPair(NSObjectRootClass(), "NSAttributedString", 0);
    objc_registerClassPair(attributed_string);
    return attributed_string;
  }();
  return cls;
}

objc_class* NSAttributedString::RuntimeClass() const {
  return class_object();
}

bool NSAttributedString::isEqual(const NSObject* other) const {
  // Null or an object of another type casts to null and compares unequal, so a plain NSString does
  // not equal an attributed string.
  const NSAttributedString* attributed =
      dynamic_cast<const NSAttributedString*>(other);
  return attributed && attributed->string_->isEqualToString(string_.get());
}

NSUInteger NSAttributedString::hash() const {
  return string_->hash();
}

NSString* NSAttributedString::description() const {
  return string_->description();
}
