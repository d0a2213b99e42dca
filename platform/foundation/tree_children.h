// The stand-in's own helpers for the children of a tree node (subviews,
// sublayers), kept as a vector of retained references.

#ifndef PLATFORM_FOUNDATION_TREE_CHILDREN_H_
#define PLATFORM_FOUNDATION_TREE_CHILDREN_H_

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/foundation/ns_array.h"
#include "platform/foundation/scoped_typeref.h"

// Takes `child`, which must be one of `children`, out of them and returns
// the reference they held.
template <typename T>
ScopedTypeRef<T*> TakeChild(std::vector<ScopedTypeRef<T*>>* children,
                            const T* child) {
  auto it = std::find_if(children->begin(), children->end(),
                         [child](const ScopedTypeRef<T*>& candidate) {
                           return candidate.get() == child;
                         });
  ScopedTypeRef<T*> reference = std::move(*it);
  children->erase(it);
  return reference;
}

// A new autoreleased array of `children`, in order. The caller keeps the
// tree from changing meanwhile.
template <typename T>
NSArray* ArrayOfChildren(const std::vector<ScopedTypeRef<T*>>& children) {
  std::vector<NSObject*> objects;
  objects.reserve(children.size());
  for (const ScopedTypeRef<T*>& child : children) {
    objects.push_back(child.get());
  }
  return NSArray::arrayWithObjects(objects.data(), objects.size());
}

#endif  // PLATFORM_FOUNDATION_TREE_CHILDREN_H_
