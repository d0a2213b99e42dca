// NSValue: an immutable box for one value. Only the box for an object
// pointer is here: it holds the pointer without retaining the object, and
// two such boxes are equal exactly when they hold the same pointer, so a
// set of them is a set of object identities that keeps nothing alive.

#ifndef PLATFORM_FOUNDATION_NS_VALUE_H_
#define PLATFORM_FOUNDATION_NS_VALUE_H_

#include "platform/foundation/ns_object.h"

class NSValue : public NSObject {
 public:
  // A new autoreleased box for `object` (not retained; nil allowed). The
  // box never touches the object, which may be deallocated before it.
  static NSValue* valueWithNonretainedObject(const NSObject* object);

  // The pointer the box was made with; valid only while its owners keep the
  // object alive.
  NSObject* nonretainedObjectValue() const;

  // Equal to another box of the same pointer; the objects' own isEqual is
  // not asked.
  bool isEqual(const NSObject* other) const override;
  NSUInteger hash() const override;

  explicit NSValue(const NSObject* object);

 protected:
  ~NSValue() override;

 private:
  const NSObject* const object_;
};

#endif  // PLATFORM_FOUNDATION_NS_VALUE_H_
