// NSArray: an immutable ordered collection that retains its elements;
// NSMutableArray: one that can change. Every change counts as a mutation for
// fast enumeration, so a loop over the array that sees a change raises the
// platform's mutation error.

#ifndef PLATFORM_FOUNDATION_NS_ARRAY_H_
#define PLATFORM_FOUNDATION_NS_ARRAY_H_

#include <atomic>
#include <vector>

#include "base/mutex.h"
#include "base/thread_annotations.h"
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
  // A new autoreleased array of this array's elements followed by those of
  // `other` (none for nil).
  NSArray* arrayByAddingObjectsFromArray(const NSArray* other) const;

  explicit NSArray(std::vector<ScopedTypeRef<NSObject*>> objects);

 protected:
  ~NSArray() override;

 private:
  const std::vector<ScopedTypeRef<NSObject*>> objects_;
  // An immutable array never changes.
  const std::atomic<unsigned long> mutations_{0};
};

// Thread-safe inside; an element that a reader got without retaining it is
// valid only while the array holds it.
class NSMutableArray : public NSArray {
 public:
  // A new autoreleased empty array.
  static NSMutableArray* array();
  // The same, with room for `capacity` elements.
  static NSMutableArray* arrayWithCapacity(NSUInteger capacity);

  NSUInteger count() const override;
  NSObject* objectAtIndex(NSUInteger index) const override;
  NSUInteger countByEnumeratingWithState(NSFastEnumerationState* state,
                                         NSObject** buffer,
                                         NSUInteger length) const override;

  // `object` (retained) at the end; nil aborts, as it raises on the
  // platform.
  void addObject(NSObject* object);
  // `object` (retained) at `index`, 0 to count; beyond that aborts.
  void insertObject(NSObject* object, NSUInteger index);
  // Releases the element at `index`; beyond the end aborts.
  void removeObjectAtIndex(NSUInteger index);
  // Removes every element equal to `object` (isEqual).
  void removeObject(const NSObject* object);
  void removeAllObjects();

  explicit NSMutableArray(NSUInteger capacity = 0);

 protected:
  ~NSMutableArray() override;

 private:
  // Changes the elements under the lock and counts the mutation; the
  // elements that leave are released after the unlock.
  template <typename Change>
  void Mutate(Change change);

  mutable Mutex mutex_;
  std::vector<ScopedTypeRef<NSObject*>> objects_ GUARDED_BY(mutex_);
  std::atomic<unsigned long> mutations_{0};
};

#endif  // PLATFORM_FOUNDATION_NS_ARRAY_H_
