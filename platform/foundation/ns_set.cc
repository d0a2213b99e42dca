#include "platform/foundation/ns_set.h"

#include <stdio.h>
#include <stdlib.h>

NSSet::NSSet() = default;

NSSet::~NSSet() = default;

NSUInteger NSSet::count() const {
  return count_.load(std::memory_order_acquire);
}

bool NSSet::containsObject(const NSObject* object) const {
  return member(object) != nullptr;
}

NSObject* NSSet::member(const NSObject* object) const {
  if (!object) {
    return nullptr;
  }
  MutexLock lock(&mutex_);
  return members_.Find(object);
}

void NSSet::Insert(NSObject* object) {
  MutexLock lock(&mutex_);
  if (members_.Insert(object)) {
    count_.store(members_.size(), std::memory_order_release);
  }
}

void NSSet::Erase(const NSObject* object) {
  // Declared before the lock, so that the member is released after the
  // unlock: its deallocation may run any code.
  ScopedTypeRef<NSObject*> removed;
  MutexLock lock(&mutex_);
  removed = members_.Erase(object);
  if (removed) {
    count_.store(members_.size(), std::memory_order_release);
  }
}

NSMutableSet* NSMutableSet::set() {
  NSMutableSet* set = alloc<NSMutableSet>();
  set->autorelease();
  return set;
}

NSMutableSet::~NSMutableSet() = default;

void NSMutableSet::addObject(NSObject* object) {
  if (!object) {
    // The platform raises NSInvalidArgumentException here.
    fprintf(stderr, "platform: addObject: with nil\n");
    abort();
  }
  Insert(object);
}

void NSMutableSet::removeObject(const NSObject* object) {
  if (object) {
    Erase(object);
  }
}
