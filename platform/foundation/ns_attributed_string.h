// NSAttributedString: text with attributes. The stand-in keeps only the
// characters; the system reads nothing else of it.

#ifndef PLATFORM_FOUNDATION_NS_ATTRIBUTED_STRING_H_
#define PLATFORM_FOUNDATION_NS_ATTRIBUTED_STRING_H_

#include "platform/foundation/ns_object.h"
#include "platform/foundation/scoped_typeref.h"

class NSString;

class NSAttributedString : public NSObject {
 public:
  // The characters, unchanged, valid while the attributed string lives.
  NSString* string() const { return string_.get(); }

  bool isEqual(const NSObject* other) const override;
  NSUInteger hash() const override;
  NSString* description() const override;

  // [NSAttributedString class]: the runtime class "NSAttributedString".
  static objc_class* class_object();

  // [[NSAttributedString alloc] initWithString:]: `string` (retained) must
  // not be nil.
  explicit NSAttributedString(NSString* string);

 protected:
  ~NSAttributedString() override;
  objc_class* RuntimeClass() const override;

 private:
  const ScopedTypeRef<NSString*> string_;
};

#endif  // PLATFORM_FOUNDATION_NS_ATTRIBUTED_STRING_H_
