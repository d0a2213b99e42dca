// What one key press allocates on its way through an exported subscription:
// nothing but the listener's snapshot of its subscriptions.

#include <stdint.h>

#include <atomic>
#include <string>

#include "base/testing/allocation_count.h"
#include "gtest/gtest.h"
#include "native/toolkit.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/testing/input_sources.h"
#include "platform/testing/key_presses.h"
#include "platform/testing/main_thread.h"

using base_testing::AllocationCount;
using base_testing::AllocationHookInstalled;

namespace {

using platform_testing::CallEventMonitor;
using platform_testing::InstalledEventMonitors;
using platform_testing::NewKeyEvent;
using platform_testing::RunOnMainThread;
using platform_testing::ScopedInputSource;
using platform_testing::WaitForMainQueue;

std::atomic<int64_t> g_calls{0};

void CountCall(int32_t,
               uint64_t,
               bool,
               int32_t,
               const char*,
               const char*,
               bool) {
  g_calls.fetch_add(1, std::memory_order_relaxed);
}

// The allocations of one pass of `event` through the key monitor, as AppKit
// makes it on the main thread. A first pass runs uncounted: it makes what a
// string's first UTF-8 form and the main thread's pools make once.
int64_t AllocationsOfOnePass(NSObject* monitor, NSEvent* event) {
  RunOnMainThread([&] { CallEventMonitor(monitor, event); });
  int64_t allocations = -1;
  RunOnMainThread([&] {
    AllocationCount count;
    CallEventMonitor(monitor, event);
    allocations = count.Get();
  });
  return allocations;
}

TEST(KeyEventAllocationTest, ADeliveryAllocatesOnlyTheSnapshot) {
  ASSERT_TRUE(AllocationHookInstalled());
  ScopedAutoreleasePool pool;
  const struct {
    const char* name;
    platform_testing::KeyEventFields fields;
    InputSourceKind source;
  } kEvents[] = {
      {"key down",
       {NSEventTypeKeyDown, 0, 0, "a", "a"},
       InputSourceKind::kKeyboardLayout},
      {"key up, not ASCII",
       {NSEventTypeKeyUp, 0, 14, "\xC3\xA9", "e"},
       InputSourceKind::kKeyboardLayout},
      {"modifier change",
       {NSEventTypeFlagsChanged, NSEventModifierFlagShift, 56},
       InputSourceKind::kKeyboardLayout},
      {"Return under an input method",
       {NSEventTypeKeyDown, 0, 36, "\r", "\r"},
       InputSourceKind::kInputMethod},
  };
  for (int subscriptions : {1, 8}) {
    for (int i = 0; i < subscriptions; ++i) {
      add_event_listener(7, ("s" + std::to_string(i)).c_str(), &CountCall);
    }
    ASSERT_EQ(1u, InstalledEventMonitors().size());
    NSObject* monitor = InstalledEventMonitors()[0].monitor;
    for (const auto& e : kEvents) {
      SCOPED_TRACE(std::string(e.name) + ", subscriptions " +
                   std::to_string(subscriptions));
      ScopedInputSource source(e.source);
      ScopedTypeRef<NSEvent*> event = NewKeyEvent(e.fields);
      const int64_t calls = g_calls.load();
      EXPECT_EQ(1, AllocationsOfOnePass(monitor, event.get()));
      EXPECT_EQ(calls + 2 * subscriptions, g_calls.load());
    }
    for (int i = 0; i < subscriptions; ++i) {
      remove_event_listener(7, ("s" + std::to_string(i)).c_str());
    }
    ASSERT_TRUE(WaitForMainQueue());
    EXPECT_TRUE(InstalledEventMonitors().empty());
  }
}

TEST(KeyEventAllocationTest, AFilteredEventAllocatesNothing) {
  ScopedAutoreleasePool pool;
  add_event_listener(7, "s", &CountCall);
  ASSERT_EQ(1u, InstalledEventMonitors().size());
  ScopedInputSource input_method(InputSourceKind::kInputMethod);
  ScopedTypeRef<NSEvent*> letter =
      NewKeyEvent({NSEventTypeKeyDown, 0, 0, "a", "a"});
  const int64_t calls = g_calls.load();
  EXPECT_EQ(0, AllocationsOfOnePass(InstalledEventMonitors()[0].monitor,
                                    letter.get()));
  EXPECT_EQ(calls, g_calls.load());
  remove_event_listener(7, "s");
  ASSERT_TRUE(WaitForMainQueue());
}

}  // namespace
