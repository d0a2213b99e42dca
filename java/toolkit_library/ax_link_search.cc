#include "java/toolkit_library/ax_link_search.h"

#include <vector>

#include "platform/appkit/ns_accessibility.h"
#include "platform/foundation/ns_array.h"
#include "platform/foundation/ns_exception.h"
#include "platform/foundation/ns_value.h"
#include "platform/foundation/scoped_typeref.h"
#include "platform/objc/runtime.h"

namespace {

// The guarded reads of one element's attributes. The element's method is
// looked up once for all its reads (as the platform's method cache would
// spare the lookups); its implementation is loaded for each read, so that
// a method replaced meanwhile is the one called.
class AttributeReader {
 public:
  explicit AttributeReader(NSObject* element)
      : element_(element),
        method_(
            class_getInstanceMethod(object_getClass(element),
                                    AccessibilityAttributeValueSelector())) {}

  // The value of `attribute`, nil when the element does not answer
  // accessibilityAttributeValue: or the read raises: an element of a process
  // that has gone away does that, and must not end the search.
  NSObject* Read(NSString* attribute) const {
    if (!attribute || !method_) {
      return nullptr;
    }
    using Implementation = id (*)(id, SEL, NSString*);
    auto implementation =
        reinterpret_cast<Implementation>(method_getImplementation(method_));
    try {
      return implementation(element_, AccessibilityAttributeValueSelector(),
                            attribute);
    } catch (NSException*) {
      return nullptr;
    }
  }

 private:
  NSObject* const element_;
  // Null when the element's class has no such method.
  const Method method_;
};

// What the search learnt of one element it had not visited before.
struct Visit {
  bool match = false;
  // Its children when they are an array; retained, since the answer of a
  // remote element may be the only reference.
  ScopedTypeRef<NSArray*> children;
};

Visit VisitElement(NSObject* element, NSString* title, NSMutableSet* visited) {
  Visit visit;
  // Adding the element's box changes the set's count exactly when the box
  // was not there yet: one look-up instead of a containsObject: before it.
  const NSUInteger known = visited->count();
  visited->addObject(NSValue::valueWithNonretainedObject(element));
  if (visited->count() == known) {
    return visit;
  }

  const AttributeReader reader(element);
  const auto* role =
      dynamic_cast<const NSString*>(reader.Read(NSAccessibilityRoleAttribute));
  if (role && role->isEqualToString(NSAccessibilityLinkRole)) {
    const auto* element_title = dynamic_cast<const NSString*>(
        reader.Read(NSAccessibilityTitleAttribute));
    if (element_title && element_title->isEqualToString(title)) {
      visit.match = true;
      return visit;
    }
  }
  visit.children.reset(
      dynamic_cast<NSArray*>(reader.Read(NSAccessibilityChildrenAttribute)),
      OwnershipPolicy::kRetain);
  return visit;
}

// One element on the path from the start whose children are being walked.
struct Frame {
  ScopedTypeRef<NSArray*> children;
  NSUInteger next = 0;
};

}  // namespace

bool ContainsAxLink(NSObject* element, NSString* title, NSMutableSet* visited) {
  if (!element) {
    return false;
  }
  Visit first = VisitElement(element, title, visited);
  if (first.match) {
    return true;
  }
  if (!first.children) {
    return false;
  }
  // The same order as the recursive walk: the top frame's next child is
  // visited, and its own children (when it has any) are walked before the
  // rest of its siblings.
  std::vector<Frame> path;
  path.push_back(Frame{std::move(first.children)});
  while (!path.empty()) {
    Frame& top = path.back();
    // Asked each time: an array that changed under the walk is read no
    // further than its current end.
    if (top.next >= top.children->count()) {
      path.pop_back();
      continue;
    }
    // Valid while `top.children` holds it, which it does until the child's
    // visit is over.
    NSObject* child = top.children->objectAtIndex(top.next++);
    if (!child) {
      continue;
    }
    Visit visit = VisitElement(child, title, visited);
    if (visit.match) {
      return true;
    }
    if (visit.children) {
      // May move the frames: `top` is not used after this.
      path.push_back(Frame{std::move(visit.children)});
    }
  }
  return false;
}
