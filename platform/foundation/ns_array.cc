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
    buffer[copied++] = objects_[state->state++].get();
  }
  state->itemsPtr = buffer;
  state->mutationsPtr = &mutations_;
  return copied;
}
