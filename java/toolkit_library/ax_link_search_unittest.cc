// ContainsAxLink over a tree far deeper than any thread's stack could hold
// as nested calls. In a program of its own, for the time it takes under the
// sanitizers.

#include "java/toolkit_library/ax_link_search.h"

#include <vector>

#include "gtest/gtest.h"
#include "platform/appkit/ns_accessibility.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/foundation/ns_array.h"
#include "platform/foundation/ns_set.h"
#include "platform/foundation/ns_string.h"
#include "platform/foundation/scoped_typeref.h"
#include "platform/testing/accessibility.h"

namespace {

using platform_testing::AccessibilityElement;

TEST(AxLinkSearchDeepTest, MillionDeepChainIsSearched) {
  constexpr int kDepth = 1000000;
  ScopedAutoreleasePool pool;
  std::vector<ScopedTypeRef<AccessibilityElement*>> chain;
  chain.reserve(kDepth + 1);
  for (int i = 0; i <= kDepth; ++i) {
    chain.push_back(platform_testing::MakeAccessibilityElement());
  }
  NSString* title = NSString::stringWithUTF8String("At the end");
  chain.back()->SetAttribute("AXRole", NSAccessibilityLinkRole);
  chain.back()->SetAttribute("AXTitle", title);
  {
    ScopedAutoreleasePool links;
    for (int i = 0; i < kDepth; ++i) {
      NSObject* child = chain[i + 1].get();
      chain[i]->SetAttribute("AXChildren",
                             NSArray::arrayWithObjects(&child, 1));
    }
  }
  {
    ScopedAutoreleasePool search;
    NSMutableSet* visited = NSMutableSet::set();
    EXPECT_TRUE(ContainsAxLink(chain.front().get(), title, visited));
    EXPECT_EQ(static_cast<NSUInteger>(kDepth + 1), visited->count());
  }
  EXPECT_EQ(2u, chain.back()->AttributeReadCount());  // role and title
  // Unlinked while every element is held here, so that no release runs
  // down the chain.
  for (auto& element : chain) {
    element->SetAttribute("AXChildren", nullptr);
  }
}

}  // namespace
