// ObjectHashSet: the member table behind NSSet. Distinct objects (by hash
// and isEqual), each retained, in one array of slots probed linearly, so that
// adding a member costs one probe and no allocation of its own. Not
// thread-safe: its owner locks around it.

#ifndef PLATFORM_FOUNDATION_OBJECT_HASH_SET_H_
#define PLATFORM_FOUNDATION_OBJECT_HASH_SET_H_

#include <stddef.h>

#include <vector>

#include "platform/foundation/ns_object.h"
#include "platform/foundation/scoped_typeref.h"

class ObjectHashSet {
 public:
  ObjectHashSet() = default;
  ObjectHashSet(const ObjectHashSet&) = delete;
  ObjectHashSet& operator=(const ObjectHashSet&) = delete;

  size_t size() const { return size_; }

  // The member equal to `object` (not nil), nil when there is none.
  NSObject* Find(const NSObject* object) const;
  // Adds `object` (not nil), retained, unless an equal member is there; the
  // first of equal members stays. Whether it was added.
  bool Insert(NSObject* object);
  // Takes out the member equal to `object` (not nil) and hands its
  // reference to the caller, who may drop it outside any lock; empty when
  // there is none.
  ScopedTypeRef<NSObject*> Erase(const NSObject* object);

 private:
  struct Slot {
    NSUInteger hash = 0;
    // Empty slot: null.
    ScopedTypeRef<NSObject*> member;
  };

  // Where `hash` starts probing.
  size_t Home(NSUInteger hash) const;
  // The slot holding the member equal to `object`, or the empty slot where
  // its probe ends.
  size_t Probe(const NSObject* object, NSUInteger hash) const;
  void Grow();

  // A power of two in size, at most half full, so that every probe meets an
  // empty slot; empty until the first insertion.
  std::vector<Slot> slots_;
  // log2 of the slot count.
  int shift_ = 0;
  size_t size_ = 0;
};

#endif  // PLATFORM_FOUNDATION_OBJECT_HASH_SET_H_
