// NSSet and NSMutableSet: unordered collections of distinct objects, each
// retained; members are told apart with hash and isEqual. Thread-safe.

#ifndef PLATFORM_FOUNDATION_NS_SET_H_
#define PLATFORM_FOUNDATION_NS_SET_H_

#include <unordered_set>

#include "base/mutex.h"
#include "base/thread_annotations.h"
#include "platform/foundation/ns_object.h"
#include "platform/foundation/scoped_typeref.h"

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
  struct Hash {
    using is_transparent = void;
    size_t operator()(const ScopedTypeRef<NSObject*>& object) const {
      return object->hash();
    }
    size_t operator()(const NSObject* object) const { return object->hash(); }
  };
  struct Equal {
    using is_transparent = void;
    static const NSObject* Get(const ScopedTypeRef<NSObject*>& object) {
      return object.get();
    }
    static const NSObject* Get(const NSObject* object) { return object; }
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
      return Get(a)->isEqual(Get(b));
    }
  };

  mutable Mutex mutex_;
  std::unordered_set<ScopedTypeRef<NSObject*>, Hash, Equal> members_
      GUARDED_BY(mutex_);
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
