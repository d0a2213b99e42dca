/*
 * Keeps array elements as retained references in a vector. NSMutableArray leaves the base's vector
 * empty and overrides count, objectAtIndex and enumeration to read its own one under a lock; code
 * shared by both classes therefore reads elements through those virtual methods, not through
 * objects_. Changes to the elements go through Mutate, which also bumps the counter that an
 * enumeration watches. The static constructors and the methods that return a new object
 * autorelease it, so a caller who keeps it must retain it.
 */
#include "platform/foundation/ns_array.h"

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <utility>

#include "platform/foundation/ns_string.h"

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
  return objects_.size();
}

NSObject* NSArray::objectAtIndex(NSUInteger index) const {
  if (index >= objects_.size()) {
    fprintf(stderr, "platform: objectAtIndex %lu beyond count %zu\n", index,
            objects_.size());
    abort();
  }
  return objects_[index].get();
}

NSObject* NSArray::firstObject() const {
  return count() == 0 ? nullptr : objectAtIndex(0);
}

namespace {

// Appends `array`'s elements to `elements`, retained, a batch at a time.
void AppendElements(const NSArray* array,
                    std::vector<ScopedTypeRef<NSObject*>>* elements) {
  NSFastEnumerationState state;
  NSObject* buffer[16];
  // With 20 elements the batches are 16, 4 and 0, and the 0 ends the loop; `state` carries the
  // position between calls.
  while (NSUInteger batch =
             array->countByEnumeratingWithState(&state, buffer, 16)) {
    for (NSUInteger i = 0; i < batch; ++i) {
      elements->emplace_back(state.itemsPtr[i], OwnershipPolicy::kRetain);
    }
  }
}

}  // namespace

// Gives an immutable NSArray even when this array is mutable: the elements are copied, so later
// changes here do not reach the result.
NSArray* NSArray::arrayByAddingObjectsFromArray(const NSArray* other) const {
  std::vector<ScopedTypeRef<NSObject*>> elements;
  AppendElements(this, &elements);
  if (other) {
    AppendElements(other, &elements);
  }
  NSArray* array = alloc<NSArray>(std::move(elements));
  array->autorelease();
  return array;
}

NSString* NSArray::componentsJoinedByString(const NSString* separator) const {
  std::u16string text;
  const NSUInteger separator_length = separator->length();
  for (NSUInteger i = 0; i < count(); ++i) {
    if (i > 0) {
      for (NSUInteger k = 0; k < separator_length; ++k) {
        text.push_back(separator->characterAtIndex(k));
      }
    }
    const NSString* component = objectAtIndex(i)->description();
    const NSUInteger length = component->length();
    for (NSUInteger k = 0; k < length; ++k) {
      // Copies UTF-16 units, so a character outside the BMP stays whole as two adjacent units.
      text.push_back(component->characterAtIndex(k));
    }
  }
  NSString* joined = alloc<NSString>(std::move(text));
  joined->autorelease();
  return joined;
}

NSUInteger NSArray::countByEnumeratingWithState(NSFastEnumerationState* state,
                                                NSObject** buffer,
                                                NSUInteger length) const {
  NSUInteger copied = 0;
  while (copied < length && state->state < objects_.size()) {
    // state->state is the index of the next element: with 17 elements and a length of 16 it goes
    // to 16, then 17, and the third call returns 0. The copied pointers are not retained.
    buffer[copied++] = objects_[state->state++].get();
  }
  state->itemsPtr = buffer;
  state->mutationsPtr = &mutations_;
  return copied;
}

namespace {

[[noreturn]] void FailMutable(const char* what) {
  fprintf(stderr, "platform: NSMutableArray %s\n", what);
  abort();
}

}  // namespace

NSMutableArray::NSMutableArray(NSUInteger capacity) : NSArray({}) {
  MutexLock lock(&mutex_);
  objects_.reserve(capacity);
}

NSMutableArray::~NSMutableArray() = default;

NSMutableArray* NSMutableArray::array() {
  NSMutableArray* array = alloc<NSMutableArray>();
  array->autorelease();
  return array;
}

NSMutableArray* NSMutableArray::arrayWithCapacity(NSUInteger capacity) {
  NSMutableArray* array = alloc<NSMutableArray>(capacity);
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
    FailMutable("objectAtIndex beyond the end");
  }
  return objects_[index].get();
}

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
  // This class's own counter, not the base's of the same name, which never changes.
  state->mutationsPtr = &mutations_;
  return copied;
}

// `change` must move elements that leave into `removed` rather than drop them: a last release runs
// the element's destructor, which must not happen while mutex_ is held.
template <typename Change>
void NSMutableArray::Mutate(Change change) {
  std::vector<ScopedTypeRef<NSObject*>> removed;
  MutexLock lock(&mutex_);
  change(&objects_, &removed);
  // Counts even if nothing changed, as when removeObject finds no match.
  mutations_.fetch_add(1);
  // `lock` goes before `removed`, which releases the elements that left.
}

void NSMutableArray::addObject(NSObject* object) {
  if (!object) {
    FailMutable("addObject of nil");
  }
  ScopedTypeRef<NSObject*> added(object, OwnershipPolicy::kRetain);
  Mutate([&added](std::vector<ScopedTypeRef<NSObject*>>* objects,
                  std::vector<ScopedTypeRef<NSObject*>>*) {
    objects->push_back(std::move(added));
  });
}

void NSMutableArray::insertObject(NSObject* object, NSUInteger index) {
  if (!object) {
    FailMutable("insertObject of nil");
  }
  ScopedTypeRef<NSObject*> added(object, OwnershipPolicy::kRetain);
  Mutate([&added, index](std::vector<ScopedTypeRef<NSObject*>>* objects,
                         std::vector<ScopedTypeRef<NSObject*>>*) {
    // Checked under the lock, as the size may change before it. With 3 elements, index 3 appends
    // and 4 aborts.
    if (index > objects->size()) {
      FailMutable("insertObject beyond the end");
    }
    objects->insert(objects->begin() + static_cast<ptrdiff_t>(index),
                    std::move(added));
  });
}

void NSMutableArray::removeObjectAtIndex(NSUInteger index) {
  Mutate([index](std::vector<ScopedTypeRef<NSObject*>>* objects,
                 std::vector<ScopedTypeRef<NSObject*>>* removed) {
    if (index >= objects->size()) {
      FailMutable("removeObjectAtIndex beyond the end");
    }
    auto it = objects->begin() + static_cast<ptrdiff_t>(index);
    removed->push_back(std::move(*it));
    objects->erase(it);
  });
}

void NSMutableArray::removeObject(const NSObject* object) {
  Mutate([object](std::vector<ScopedTypeRef<NSObject*>>* objects,
                  std::vector<ScopedTypeRef<NSObject*>>* removed) {
    for (auto it = objects->begin(); it != objects->end();) {
      if ((*it)->isEqual(object)) {
        // `object` may itself be an element that only this array retains; held in `removed`, it
        // stays valid for the comparisons that follow.
        removed->push_back(std::move(*it));
        // erase gives the iterator after the gap, so equal neighbours are both found: removing x
        // from x, x, y leaves y.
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
    // `removed` starts empty, so the swap empties the array without touching a reference count.
    removed->swap(*objects);
  });
}
