// NSArray: an immutable ordered collection that retains its elements.

#ifndef PLATFORM_FOUNDATION_NS_ARRAY_H_
#define PLATFORM_FOUNDATION_NS_ARRAY_H_

#include <vector>

#include "platform/foundation/ns_object.h"
#include "platform/foundation/scoped_typeref.h"

class NSArray : public NSObject {
 public:
  // A new autoreleased array of the first `count` of `objects`, each
  // retained; none may be nil.
  static NSArray* arrayWithObjects(NSObject* const* objects, NSUInteger count);

  NSUInteger count() const;
  // The element at `index`; an index past the end aborts the process.
  NSObject* objectAtIndex(NSUInteger index) const;
  // nil for an empty array.
  NSObject* firstObject() const;
  // A new autoreleased array of this array's elements followed by those of
  // `other` (none for nil).
  NSArray* arrayByAddingObjectsFromArray(const NSArray* other) const;

  explicit NSArray(std::vector<ScopedTypeRef<NSObject*>> objects);

 protected:
  ~NSArray() override;

 private:
  const std::vector<ScopedTypeRef<NSObject*>> objects_;
};

#endif  // PLATFORM_FOUNDATION_NS_ARRAY_H_
