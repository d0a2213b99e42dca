/*
 * Copies the children of a layer or view into a vector of plain pointers.
 */
#include "platform/testing/trees.h"

#include "platform/foundation/autorelease_pool.h"
#include "platform/foundation/ns_array.h"

namespace platform_testing {

namespace {

template <typename T>
std::vector<T*> Elements(const NSArray* array) {
  std::vector<T*> elements;
  // A null array gives an empty vector.
  for (NSUInteger i = 0; array && i < array->count(); ++i) {
    // The cast is unchecked, so T must fit what the array really holds.
    elements.push_back(static_cast<T*>(array->objectAtIndex(i)));
  }
  return elements;
}

}  // namespace

std::vector<CALayer*> Sublayers(const CALayer* layer) {
  // Drains only after the vector has been filled.
  ScopedAutoreleasePool pool;
  return Elements<CALayer>(layer->sublayers());
}

std::vector<NSView*> Subviews(const NSView* view) {
  ScopedAutoreleasePool pool;
  return Elements<NSView>(view->subviews());
}

}  // namespace platform_testing
