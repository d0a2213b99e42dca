// NSMutableArray: an ordered collection that retains its elements and can
// change. Every change counts as a mutation for fast enumeration, so a loop
// over the array that sees a change raises the platform's mutation error.

#ifndef PLATFORM_FOUNDATION_NS_MUTABLE_ARRAY_H_
#define PLATFORM_FOUNDATION_NS_MUTABLE_ARRAY_H_

#include <atomic>
#include <vector>

#include "native/base/mutex.h"
#include "native/base/thread_annotations.h"
#include "platform/foundation/ns_array.h"
#include "platform/foundation/scoped_typeref.h"

// Thread-safe inside; an element that a reader got without retaining it is
// valid only while the array holds it.
class NSMutableArray : public NSArray {
 public:
  // A new autoreleased empty array.
  static NSMutableArray* array();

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

  NSMutableArray();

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

#endif  // PLATFORM_FOUNDATION_NS_MUTABLE_ARRAY_H_
