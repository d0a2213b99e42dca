// NSSet and NSMutableSet: unordered collections of distinct objects, each
// retained; members are told apart with hash and isEqual. Thread-safe.

#ifndef PLATFORM_FOUNDATION_NS_SET_H_
#define PLATFORM_FOUNDATION_NS_SET_H_

#include <atomic>

#include "base/mutex.h"
#include "base/thread_annotations.h"
#include "platform/foundation/ns_object.h"
#include "platform/foundation/object_hash_set.h"

class NSSet : public NSObject {
 public:
  NSSet();

  NSUInteger count() const;
  bool containsObject(const NSObject* object) const;
  // The member equal to `object`, nil when there is none; valid while the
  // set holds it.
  NSObject* member(const NSObject* object) const;

 protected:
  ~NSSet() override;

  // For NSMutableSet.
  void Insert(NSObject* object) EXCLUDES(mutex_);
  void Erase(const NSObject* object) EXCLUDES(mutex_);

 private:
  mutable Mutex mutex_;
  ObjectHashSet members_ GUARDED_BY(mutex_);
  // members_'s size, readable without the lock: a count is a snapshot
  // anyway, and callers ask for it around every addObject:.
  std::atomic<NSUInteger> count_{0};
};

class NSMutableSet : public NSSet {
 public:
  // A new autoreleased empty set. [[NSMutableSet alloc] init] is
  // NSObject::alloc<NSMutableSet>().
  static NSMutableSet* set();

  // Adds `object` (retained) unless an equal member is there already. nil
  // may not be added.
  void addObject(NSObject* object);
  // Drops the member equal to `object`, if any.
  void removeObject(const NSObject* object);

 protected:
  ~NSMutableSet() override;
};

#endif  // PLATFORM_FOUNDATION_NS_SET_H_
