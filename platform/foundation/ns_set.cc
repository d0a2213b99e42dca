#include "platform/foundation/ns_set.h"

#include <stdio.h>
#include <stdlib.h>

#include <utility>

NSSet::NSSet() = default;

NSSet::~NSSet() = default;

NSUInteger NSSet::count() const {
  MutexLock lock(&mutex_);
  return members_.size();
}

bool NSSet::containsObject(const NSObject* object) const {
  return member(object) != nullptr;
}

NSObject* NSSet::member(const NSObject* object) const {
  if (!object) {
    return nullptr;
  }
  MutexLock lock(&mutex_);
  auto it = members_.find(object);
  return it == members_.end() ? nullptr : it->get();
}

void NSSet::Insert(NSObject* object) {
  ScopedTypeRef<NSObject*> member(object, OwnershipPolicy::kRetain);
  MutexLock lock(&mutex_);
  // A member equal to it stays; `member` is then dropped after the unlock.
  if (!members_.contains(object)) {
    members_.insert(std::move(member));
  }
}

void NSSet::Erase(const NSObject* object) {
  ScopedTypeRef<NSObject*> removed;
  MutexLock lock(&mutex_);
  auto it = members_.find(object);
  if (it != members_.end()) {
    removed = std::move(members_.extract(it).value());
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
