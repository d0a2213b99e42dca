// ContainsAxLink over a stand-in accessibility tree of 100,000 elements with
// no matching link (so every element is searched), against a plain
// recursive depth-first walk of the same tree through the same attribute
// reads, without a visited set or guarded reads. The counter "time_ratio"
// is the search's time over the plain walk's (target: at most 2).
// BM_VisitedSetAlone does only what the search adds to a walk for each
// element (its box, the set's look-up and insertion, and their release), to
// show how much of the difference the visited set is.

#include <stddef.h>

#include <vector>

#include "bench/paired_timing.h"
#include "benchmark/benchmark.h"
#include "java/toolkit_library/ax_link_search.h"
#include "platform/appkit/ns_accessibility.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/foundation/ns_array.h"
#include "platform/foundation/ns_set.h"
#include "platform/foundation/ns_string.h"
#include "platform/foundation/ns_value.h"
#include "platform/foundation/scoped_typeref.h"
#include "platform/objc/message.h"
#include "platform/testing/accessibility.h"

namespace {

using platform_testing::AccessibilityElement;

constexpr size_t kElements = 100000;
constexpr size_t kFanOut = 4;

// Element i has the children kFanOut * i + 1 ... kFanOut * i + kFanOut.
std::vector<ScopedTypeRef<AccessibilityElement*>> MakeTree() {
  ScopedAutoreleasePool pool;
  std::vector<ScopedTypeRef<AccessibilityElement*>> elements;
  for (size_t i = 0; i < kElements; ++i) {
    elements.push_back(platform_testing::MakeAccessibilityElement());
    elements.back()->SetAttribute("AXRole",
                                  NSString::stringWithUTF8String("AXGroup"));
  }
  for (size_t i = 0; i < kElements; ++i) {
    std::vector<NSObject*> children;
    for (size_t c = kFanOut * i + 1; c <= kFanOut * i + kFanOut; ++c) {
      if (c < kElements) {
        children.push_back(elements[c].get());
      }
    }
    if (!children.empty()) {
      elements[i]->SetAttribute(
          "AXChildren",
          NSArray::arrayWithObjects(children.data(), children.size()));
    }
  }
  return elements;
}

NSObject* Read(NSObject* element, NSString* attribute) {
  return objc_msgSend<id>(element, AccessibilityAttributeValueSelector(),
                          attribute);
}

// The same reads and tests as the search, nothing else.
bool PlainWalk(NSObject* element, NSString* title) {
  const auto* role = dynamic_cast<const NSString*>(
      Read(element, NSAccessibilityRoleAttribute));
  if (role && role->isEqualToString(NSAccessibilityLinkRole)) {
    const auto* element_title = dynamic_cast<const NSString*>(
        Read(element, NSAccessibilityTitleAttribute));
    if (element_title && element_title->isEqualToString(title)) {
      return true;
    }
  }
  auto* children =
      dynamic_cast<NSArray*>(Read(element, NSAccessibilityChildrenAttribute));
  if (!children) {
    return false;
  }
  for (NSObject* child : ForIn<NSObject>(children)) {
    if (PlainWalk(child, title)) {
      return true;
    }
  }
  return false;
}

void BM_ContainsAxLink(benchmark::State& state) {
  std::vector<ScopedTypeRef<AccessibilityElement*>> tree = MakeTree();
  NSString* title = NSString::constantString("Not in the tree");
  NSObject* root = tree.front().get();
  bool found = false;
  PairedSeconds seconds = TimeAgainstBaseline(
      state,
      [&] {
        ScopedAutoreleasePool pool;
        found |= ContainsAxLink(root, title, NSMutableSet::set());
      },
      [&] {
        ScopedAutoreleasePool pool;
        found |= PlainWalk(root, title);
      });
  if (found) {
    state.SkipWithError("the tree holds the link");
  }
  state.SetItemsProcessed(state.iterations() * kElements);
  state.counters["time_ratio"] = seconds.measured / seconds.baseline;
  state.counters["plain_walk_ms"] =
      seconds.baseline * 1e3 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ContainsAxLink)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_VisitedSetAlone(benchmark::State& state) {
  std::vector<ScopedTypeRef<AccessibilityElement*>> tree = MakeTree();
  size_t added = 0;
  for (auto _ : state) {
    ScopedAutoreleasePool pool;
    NSMutableSet* visited = NSMutableSet::set();
    for (const ScopedTypeRef<AccessibilityElement*>& element : tree) {
      const NSUInteger known = visited->count();
      visited->addObject(NSValue::valueWithNonretainedObject(element.get()));
      added += visited->count() - known;
    }
  }
  if (added != state.iterations() * kElements) {
    state.SkipWithError("an element was not added once");
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_VisitedSetAlone)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
