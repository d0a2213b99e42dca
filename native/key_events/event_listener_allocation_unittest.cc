// The allocations of the delivery path, counted per thread.

#include <stdint.h>
#include <stdlib.h>

#include <memory>
#include <new>
#include <string>

#include "base/testing/allocation_count.h"
#include "gtest/gtest.h"
#include "native/key_events/event_listener.h"
#include "native/key_events/testing/test_event_listener.h"

using base_testing::AllocationCount;
using base_testing::AllocationHookInstalled;
using native_testing::ListenerJournal;
using native_testing::Probe;
using native_testing::ProbeSet;
using native_testing::TestListener;

namespace {

// Where the counter's own check lets its blocks escape, so that the
// optimiser cannot leave the allocations out.
void* volatile g_sink;

TEST(EventListenerAllocationTest, CounterSeesAllocations) {
  ASSERT_TRUE(AllocationHookInstalled());
  AllocationCount count;
  auto one = std::make_unique<int>(1);
  g_sink = one.get();
  std::string text(100, 'x');
  g_sink = text.data();
  EXPECT_EQ(2, count.Get());
}

TEST(EventListenerAllocationTest, DeliveryAllocatesOnlyItsSnapshot) {
  for (int subscriptions : {1, 2, 8, 64}) {
    SCOPED_TRACE(subscriptions);
    ListenerJournal journal;
    std::shared_ptr<TestListener> listener = journal.MakeShared(1);
    ProbeSet probes;
    for (int i = 0; i < subscriptions; ++i) {
      ASSERT_TRUE(listener->AddSubscription(probes.New(""), "p"));
    }
    AllocationCount count;
    listener->Deliver();
    EXPECT_EQ(1, count.Get());
    EXPECT_EQ(1, probes.All().back()->calls());
  }
}

TEST(EventListenerAllocationTest, EmptyListenerDeliversWithoutAllocating) {
  ListenerJournal journal;
  std::shared_ptr<TestListener> listener = journal.MakeShared(1);
  Probe probe;
  {
    AllocationCount count;
    listener->Deliver();
    EXPECT_EQ(0, count.Get());
  }
  // Emptied, and so stopped.
  ASSERT_TRUE(listener->AddSubscription(&probe, "p"));
  ASSERT_TRUE(listener->RemoveSubscription("p").now_empty);
  {
    AllocationCount count;
    listener->Deliver();
    EXPECT_EQ(0, count.Get());
  }
}

TEST(EventListenerAllocationTest, SubscriptionIsOneAllocation) {
  ListenerJournal journal;
  std::shared_ptr<TestListener> listener = journal.MakeShared(1);
  Probe probe;
  // Room in the list (removals never shrink it), so that adding allocates
  // only the subscription; its short name needs no storage of its own.
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(listener->AddSubscription(&probe, "p"));
  }
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(listener->RemoveSubscription("p").removed);
  }
  AllocationCount count;
  ASSERT_TRUE(listener->AddSubscription(&probe, "q"));
  EXPECT_EQ(1, count.Get());
}

}  // namespace
