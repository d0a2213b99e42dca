#include "platform/foundation/ns_array.h"

#include <stdio.h>
#include <stdlib.h>

#include <utility>

NSArray::NSArray(std::vector<ScopedTypeRef<NSObject*>> objects)
    : objects_(std::move(objects)) {}

NSArray::~NSArray() = default;

NSArray* NSArray::arrayWithObjects(NSObject* const* objects, NSUInteger count) {
  std::vector<ScopedTypeRef<NSObject*>> elements;
  elements.reserve(count);
  for (NSUInteger i = 0; i < count; ++i) {
    elements.emplace_back(objects[i], OwnershipPolicy::kRetain);
  }
  NSArray* array = alloc<NSArray>(std::move(elements));
  array->autorelease();
  return array;
}

NSUInteger NSArray::count() const {
  MutexLock lock(&mutex_);
  return objects_.size();
}

NSObject* NSArray::objectAtIndex(NSUInteger index) const {
  MutexLock lock(&mutex_);
  if (index >= objects_.size()) {
    fprintf(stderr, "platform: objectAtIndex %lu beyond count %zu\n", index,
            objects_.size());
    abort();
  }
  return objects_[index].get();
}

NSObject* NSArray::firstObject() const {
  MutexLock lock(&mutex_);
  return objects_.empty() ? nullptr : objects_.front().get();
}

NSMutableArray::NSMutableArray(NSUInteger capacity) : NSArray({}) {
  MutexLock lock(&mutex_);
  objects_.reserve(capacity);
}

NSMutableArray::~NSMutableArray() = default;

NSMutableArray* NSMutableArray::arrayWithCapacity(NSUInteger capacity) {
  NSMutableArray* array = alloc<NSMutableArray>(capacity);
  array->autorelease();
  return array;
}

void NSMutableArray::addObject(NSObject* object) {
  if (!object) {
    fprintf(stderr, "platform: addObject of nil\n");
    abort();
  }
  MutexLock lock(&mutex_);
  objects_.emplace_back(object, OwnershipPolicy::kRetain);
}
