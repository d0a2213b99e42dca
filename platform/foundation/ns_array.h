// NSArray: an immutable ordered collection that retains its elements.

#ifndef PLATFORM_FOUNDATION_NS_ARRAY_H_
#define PLATFORM_FOUNDATION_NS_ARRAY_H_

#include <atomic>
#include <vector>

#include "platform/foundation/ns_fast_enumeration.h"
#include "platform/foundation/ns_object.h"
#include "platform/foundation/scoped_typeref.h"

class NSString;

class NSArray : public NSObject {
 public:
  // A new autoreleased array of the first `count` of `objects`, each
  // retained; none may be nil.
  static NSArray* arrayWithObjects(NSObject* const* objects, NSUInteger count);

  virtual NSUInteger count() const;
  // The element at `index`; an index past the end aborts the process.
  virtual NSObject* objectAtIndex(NSUInteger index) const;
  // array[index]: the same.
  NSObject* objectAtIndexedSubscript(NSUInteger index) const {
    return objectAtIndex(index);
  }
  // nil for an empty array.
  NSObject* firstObject() const;

  // A new autoreleased string of the elements' descriptions with
  // `separator` between each two (none before the first or after the last);
  // the empty string for an empty array.
  NSString* componentsJoinedByString(const NSString* separator) const;

  // Fast enumeration (see ForIn): copies up to `length` elements from
  // state->state on into `buffer`, points state->itemsPtr at them and
  // returns how many; 0 at the end.
  virtual NSUInteger countByEnumeratingWithState(NSFastEnumerationState* state,
                                                 NSObject** buffer,
                                                 NSUInteger length) const;

  explicit NSArray(std::vector<ScopedTypeRef<NSObject*>> objects);

 protected:
  ~NSArray() override;

 private:
  const std::vector<ScopedTypeRef<NSObject*>> objects_;
  // An immutable array never changes.
  const std::atomic<unsigned long> mutations_{0};
};

#endif  // PLATFORM_FOUNDATION_NS_ARRAY_H_
