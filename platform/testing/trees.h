// Test readers of view and layer trees.

#ifndef PLATFORM_TESTING_TREES_H_
#define PLATFORM_TESTING_TREES_H_

#include <vector>

#include "platform/appkit/ns_view.h"
#include "platform/quartz_core/ca_layer.h"

namespace platform_testing {

// The sublayers of `layer`, back to front, not retained: they stay valid
// while the tree holds them. Read inside an autorelease pool of its own, so
// that it leaves no reference behind and a test may count references.
std::vector<CALayer*> Sublayers(const CALayer* layer);

// The subviews of `view`, likewise.
std::vector<NSView*> Subviews(const NSView* view);

}  // namespace platform_testing

#endif  // PLATFORM_TESTING_TREES_H_
