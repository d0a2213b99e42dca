// The search of an accessibility tree for a link with a given title, behind
// ToolkitLibrary.findNsViewByAxLink.

#ifndef JAVA_TOOLKIT_LIBRARY_AX_LINK_SEARCH_H_
#define JAVA_TOOLKIT_LIBRARY_AX_LINK_SEARCH_H_

#include "platform/foundation/ns_object.h"
#include "platform/foundation/ns_set.h"
#include "platform/foundation/ns_string.h"

// Whether `element` (nil allowed) or an element below it is an element
// whose role is the link role and whose title equals `title` (exactly). A
// depth-first search: an element is tested before its children, children in
// the order of their array, and the first match ends it. Every element
// visited is added to `visited` (boxes of its identity, made with
// valueWithNonretainedObject:), and one already there is passed over with
// everything below it, so cycles end and shared elements are tested once.
//
// Attributes are read with accessibilityAttributeValue:; an element that
// does not answer it, or whose read raises an NSException, has no value for
// that attribute. Nothing else is guarded.
//
// The tree may come from other processes and be of any depth: the walk
// keeps its path on the heap, never on the calling thread's stack. Runs on
// the calling thread; leaves autoreleased objects (the boxes, the values
// read) to the pool current there.
bool ContainsAxLink(NSObject* element, NSString* title, NSMutableSet* visited);

#endif  // JAVA_TOOLKIT_LIBRARY_AX_LINK_SEARCH_H_
