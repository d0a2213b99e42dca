#include "java/toolkit_library/ax_link_search.h"

#include <vector>

#include "platform/appkit/ns_accessibility.h"
#include "platform/foundation/ns_array.h"
#include "platform/foundation/ns_exception.h"
#include "platform/foundation/ns_value.h"
#include "platform/foundation/scoped_typeref.h"
#include "platform/objc/message.h"

namespace {

// The value of `attribute` of `element`, nil when the element does not
// answer the message or the read raises: an element of a process that has
// gone away does that, and must not end the search.
NSObject* GuardedAttributeValue(NSObject* element, NSString* attribute) {
  const SEL selector = AccessibilityAttributeValueSelector();
  if (!attribute || !element->respondsToSelector(selector)) {
    return nullptr;
  }
  try {
    return objc_msgSend<id>(element, selector, attribute);
  } catch (NSException*) {
    return nullptr;
  }
}

// What the search learnt of one element it had not visited before.
struct Visit {
  bool match = false;
  // Its children when they are an array; retained, since the answer of a
  // remote element may be the only reference.
  ScopedTypeRef<NSArray*> children;
};

Visit VisitElement(NSObject* element, NSString* title, NSMutableSet* visited) {
  Visit visit;
  NSValue* key = NSValue::valueWithNonretainedObject(element);
  if (visited->containsObject(key)) {
    return visit;
  }
  visited->addObject(key);

  const auto* role = dynamic_cast<const NSString*>(
      GuardedAttributeValue(element, NSAccessibilityRoleAttribute));
  if (role && role->isEqualToString(NSAccessibilityLinkRole)) {
    const auto* element_title = dynamic_cast<const NSString*>(
        GuardedAttributeValue(element, NSAccessibilityTitleAttribute));
    if (element_title && element_title->isEqualToString(title)) {
      visit.match = true;
      return visit;
    }
  }
  visit.children.reset(dynamic_cast<NSArray*>(GuardedAttributeValue(
                           element, NSAccessibilityChildrenAttribute)),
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
