/*
 * Keeps the elements in its own locked vector and overrides the base class's reading methods to
 * use it; the NSArray part is constructed empty. Changes go through Mutate, which runs a lambda
 * under the lock and then advances the counter that fast enumeration watches. Elements that leave
 * are parked in a second vector until the lock is released.
 */
#include "platform/foundation/ns_mutable_array.h"

#include <stdio.h>
#include <stdlib.h>

#include <utility>

namespace {

[[noreturn]] void Fail(const char* what) {
  fprintf(stderr, "platform: NSMutableArray %s\n", what);
  abort();
}

}  // namespace

NSMutableArray::NSMutableArray() : NSArray({}) {}

NSMutableArray::~NSMutableArray() = default;

NSMutableArray* NSMutableArray::array() {
  NSMutableArray* array = alloc<NSMutableArray>();
  array->autorelease();
  return array;
}

NSUInteger NSMutableArray::count() const {
  MutexLock lock(&mutex_);
  return objects_.size();
}

NSObject* NSMutableArray::objectAtIndex(NSUInteger index) const {
  MutexLock lock(&mutex_);
  if (index >= objects_.size()) {
    Fail("objectAtIndex beyond the end");
  }
  return objects_[index].get();
}

// state->state is the index of the next element, so each call resumes where the last one stopped.
// With 40 elements and a length of 16 the calls return 16, 16, 8 and then 0, which ends the loop.
NSUInteger NSMutableArray::countByEnumeratingWithState(
    NSFastEnumerationState* state,
    NSObject** buffer,
    NSUInteger length) const {
  MutexLock lock(&mutex_);
  NSUInteger copied = 0;
  while (copied < length && state->state < objects_.size()) {
    buffer[copied++] = objects_[state->state++].get();
  }
  state->itemsPtr = buffer;
  // Points into this array, so the array must outlive the enumeration.
  state->mutationsPtr = &mutations_;
  return copied;
}

template <typename Change>
void NSMutableArray::Mutate(Change change) {
  std::vector<ScopedTypeRef<NSObject*>> removed;
  MutexLock lock(&mutex_);
  change(&objects_, &removed);
  // Counted even if the lambda changed nothing, so removeObject without a match also stops a
  // running enumeration.
  mutations_.fetch_add(1);
  // `lock` goes before `removed`, which releases the elements that left.
}

void NSMutableArray::addObject(NSObject* object) {
  if (!object) {
    Fail("addObject of nil");
  }
  ScopedTypeRef<NSObject*> added(object, OwnershipPolicy::kRetain);
  Mutate([&added](std::vector<ScopedTypeRef<NSObject*>>* objects,
                  std::vector<ScopedTypeRef<NSObject*>>*) {
    objects->push_back(std::move(added));
  });
}

void NSMutableArray::insertObject(NSObject* object, NSUInteger index) {
  if (!object) {
    Fail("insertObject of nil");
  }
  ScopedTypeRef<NSObject*> added(object, OwnershipPolicy::kRetain);
  Mutate([&added, index](std::vector<ScopedTypeRef<NSObject*>>* objects,
                         std::vector<ScopedTypeRef<NSObject*>>*) {
    if (index > objects->size()) {
      Fail("insertObject beyond the end");
    }
    objects->insert(objects->begin() + static_cast<ptrdiff_t>(index),
                    std::move(added));
  });
}

void NSMutableArray::removeObjectAtIndex(NSUInteger index) {
  Mutate([index](std::vector<ScopedTypeRef<NSObject*>>* objects,
                 std::vector<ScopedTypeRef<NSObject*>>* removed) {
    if (index >= objects->size()) {
      Fail("removeObjectAtIndex beyond the end");
    }
    auto it = objects->begin() + static_cast<ptrdiff_t>(index);
    // Moved out before the erase, which would otherwise drop the reference while the lock is held.
    removed->push_back(std::move(*it));
    objects->erase(it);
  });
}

void NSMutableArray::removeObject(const NSObject* object) {
  Mutate([object](std::vector<ScopedTypeRef<NSObject*>>* objects,
                  std::vector<ScopedTypeRef<NSObject*>>* removed) {
    for (auto it = objects->begin(); it != objects->end();) {
      if ((*it)->isEqual(object)) {
        // Parking the element also keeps `object` alive for the remaining comparisons when it is
        // itself an element that only the array retains.
        removed->push_back(std::move(*it));
        // erase returns the element that moved into the gap, so the iterator is not advanced here.
        it = objects->erase(it);
      } else {
        ++it;
      }
    }
  });
}

void NSMutableArray::removeAllObjects() {
  Mutate([](std::vector<ScopedTypeRef<NSObject*>>* objects,
            std::vector<ScopedTypeRef<NSObject*>>* removed) {
    removed->swap(*objects);
  });
}
