// NSArray: an ordered collection that retains its elements; NSMutableArray
// adds appending.

#ifndef PLATFORM_FOUNDATION_NS_ARRAY_H_
#define PLATFORM_FOUNDATION_NS_ARRAY_H_

#include <vector>

#include "base/mutex.h"
#include "base/thread_annotations.h"
#include "platform/foundation/ns_object.h"
#include "platform/foundation/scoped_typeref.h"

// Every method is thread-safe.
class NSArray : public NSObject {
 public:
  // A new autoreleased array of the first `count` of `objects`, each
  // retained; none may be nil.
  static NSArray* arrayWithObjects(NSObject* const* objects, NSUInteger count);

  NSUInteger count() const EXCLUDES(mutex_);
  // The element at `index`; an index past the end aborts the process.
  NSObject* objectAtIndex(NSUInteger index) const EXCLUDES(mutex_);
  // nil for an empty array.
  NSObject* firstObject() const EXCLUDES(mutex_);

  explicit NSArray(std::vector<ScopedTypeRef<NSObject*>> objects);

 protected:
  ~NSArray() override;

  mutable Mutex mutex_;
  std::vector<ScopedTypeRef<NSObject*>> objects_ GUARDED_BY(mutex_);
};

class NSMutableArray : public NSArray {
 public:
  // A new autoreleased empty array with room for `capacity` elements.
  static NSMutableArray* arrayWithCapacity(NSUInteger capacity);

  // Appends `object`, retained. A nil `object` aborts the process: the
  // platform raises an invalid-argument exception.
  void addObject(NSObject* object) EXCLUDES(mutex_);

  explicit NSMutableArray(NSUInteger capacity);

 protected:
  ~NSMutableArray() override;
};

#endif  // PLATFORM_FOUNDATION_NS_ARRAY_H_
