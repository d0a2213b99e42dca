// The listener on its own: subscription order, name matching, and the
// release rule when removals meet running deliveries.

#include "native/key_events/event_listener.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "native/key_events/testing/test_event_listener.h"

using native_testing::CallLog;
using native_testing::Latch;
using native_testing::ListenerEvent;
using native_testing::ListenerJournal;
using native_testing::ListenerRecord;
using native_testing::Probe;
using native_testing::ProbeSet;
using native_testing::TestListener;

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Optional;

class EventListenerTest : public testing::Test {
 protected:
  Probe* NewProbe(const std::string& label) {
    return probes_.New(label, &log_);
  }

  // One delivery; the labels of the probes it called, in order.
  std::vector<std::string> Deliver() {
    listener_->Deliver();
    return log_.Take();
  }

  CallLog log_;
  ProbeSet probes_;
  ListenerJournal journal_;
  std::shared_ptr<TestListener> listener_ = journal_.MakeShared(7);
};

TEST_F(EventListenerTest, DuplicatesStandSideBySideInSubscriptionOrder) {
  Probe* a = NewProbe("a");
  Probe* b = NewProbe("b");
  ASSERT_TRUE(listener_->AddSubscription(a, "x"));
  ASSERT_TRUE(listener_->AddSubscription(b, "x"));
  ASSERT_TRUE(listener_->AddSubscription(a, "y"));
  EXPECT_THAT(Deliver(), ElementsAre("a", "b", "a"));

  // A name takes out its earliest subscription; each removal hands over the
  // subscriber of its own subscription.
  RemoveSubscriptionResult<Probe*> first = listener_->RemoveSubscription("x");
  EXPECT_TRUE(first.removed);
  EXPECT_FALSE(first.now_empty);
  EXPECT_THAT(first.subscriber_to_release, Optional(a));
  EXPECT_THAT(Deliver(), ElementsAre("b", "a"));

  EXPECT_THAT(listener_->RemoveSubscription("x").subscriber_to_release,
              Optional(b));
  EXPECT_THAT(Deliver(), ElementsAre("a"));

  RemoveSubscriptionResult<Probe*> last = listener_->RemoveSubscription("y");
  EXPECT_TRUE(last.now_empty);
  EXPECT_THAT(last.subscriber_to_release, Optional(a));
  EXPECT_TRUE(listener_->IsStopped());
  EXPECT_THAT(Deliver(), IsEmpty());
  // The listener itself released nothing: that is the remover's job.
  EXPECT_EQ(0, listener_->record().Count(ListenerEvent::kRelease));
}

TEST_F(EventListenerTest, NamesAreComparedByteForByte) {
  struct Case {
    const char* what;
    std::string subscribed;
    std::string removed;
    bool matches;
  };
  const Case kCases[] = {
      {"same bytes", "Escape", "Escape", true},
      {"letter case", "Escape", "escape", false},
      {"trailing space", "Escape", "Escape ", false},
      {"trailing NUL", "Escape", std::string("Escape\0", 7), false},
      {"prefix", "Escape", "Esc", false},
      {"empty name", "", "", true},
      {"empty against a space", "", " ", false},
      {"composed against decomposed", "\xC3\xA9", "e\xCC\x81", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::shared_ptr<TestListener> listener = journal_.MakeShared(8);
    ASSERT_TRUE(listener->AddSubscription(NewProbe("keeper"), "keeper"));
    Probe* target = NewProbe("target");
    ASSERT_TRUE(listener->AddSubscription(target, c.subscribed));

    RemoveSubscriptionResult<Probe*> result =
        listener->RemoveSubscription(c.removed);
    EXPECT_EQ(c.matches, result.removed);
    EXPECT_FALSE(result.now_empty);
    if (c.matches) {
      EXPECT_THAT(result.subscriber_to_release, Optional(target));
    } else {
      EXPECT_EQ(std::nullopt, result.subscriber_to_release);
    }
    listener->Deliver();
    if (c.matches) {
      EXPECT_THAT(log_.Take(), ElementsAre("keeper"));
    } else {
      EXPECT_THAT(log_.Take(), ElementsAre("keeper", "target"));
    }
  }
}

TEST_F(EventListenerTest, UnmatchedNameChangesNothing) {
  enum class State { kEmpty, kSubscribed, kStopped };
  struct Case {
    const char* what;
    State state;
  };
  const Case kCases[] = {
      {"never subscribed", State::kEmpty},
      {"subscribed", State::kSubscribed},
      {"stopped", State::kStopped},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::shared_ptr<TestListener> listener = journal_.MakeShared(9);
    if (c.state != State::kEmpty) {
      ASSERT_TRUE(listener->AddSubscription(NewProbe("a"), "a"));
    }
    if (c.state == State::kStopped) {
      ASSERT_TRUE(listener->RemoveSubscription("a").now_empty);
    }
    const bool stopped = c.state == State::kStopped;

    RemoveSubscriptionResult<Probe*> result = listener->RemoveSubscription("b");
    EXPECT_FALSE(result.removed);
    EXPECT_FALSE(result.now_empty);
    EXPECT_EQ(std::nullopt, result.subscriber_to_release);
    // An empty listener that was never subscribed does not stop.
    EXPECT_EQ(stopped, listener->IsStopped());
    listener->Deliver();
    if (c.state == State::kSubscribed) {
      EXPECT_THAT(log_.Take(), ElementsAre("a"));
    } else {
      EXPECT_THAT(log_.Take(), IsEmpty());
    }
  }
}

// The subscriber being called is removed, by its own call or by another
// thread while the call runs: the call completes, the remover gets nothing
// to release, and the delivering thread releases it right after the call.
TEST_F(EventListenerTest, RemovalDuringTheCallIsReleasedAfterIt) {
  for (bool from_other_thread : {false, true}) {
    SCOPED_TRACE(from_other_thread ? "removed by another thread"
                                   : "removed by its own call");
    std::shared_ptr<TestListener> listener = journal_.MakeShared(10);
    Probe* a = NewProbe("a");
    Probe* b = NewProbe("b");
    ASSERT_TRUE(listener->AddSubscription(a, "a"));
    ASSERT_TRUE(listener->AddSubscription(b, "b"));

    RemoveSubscriptionResult<Probe*> result;
    int releases_during_call = -1;
    int releases_before_next_call = -1;
    a->set_on_call([&] {
      auto remove = [&] { result = listener->RemoveSubscription("a"); };
      if (from_other_thread) {
        std::thread(remove).join();
      } else {
        remove();
      }
      releases_during_call = a->releases();
    });
    b->set_on_call([&] { releases_before_next_call = a->releases(); });

    listener->Deliver();
    EXPECT_THAT(log_.Take(), ElementsAre("a", "b"));
    EXPECT_TRUE(result.removed);
    EXPECT_FALSE(result.now_empty);
    EXPECT_EQ(std::nullopt, result.subscriber_to_release);
    EXPECT_EQ(0, releases_during_call);
    EXPECT_EQ(1, releases_before_next_call);
    EXPECT_EQ(1, a->releases());
    EXPECT_EQ(std::this_thread::get_id(), a->release_thread());
    EXPECT_EQ(0, a->misuses());

    listener->Deliver();
    EXPECT_THAT(log_.Take(), ElementsAre("b"));
    EXPECT_EQ(1, a->releases());
  }
}

TEST_F(EventListenerTest, RemovalBeforeItsTurnSkipsTheCall) {
  Probe* a = NewProbe("a");
  Probe* b = NewProbe("b");
  ASSERT_TRUE(listener_->AddSubscription(a, "a"));
  ASSERT_TRUE(listener_->AddSubscription(b, "b"));
  RemoveSubscriptionResult<Probe*> result;
  a->set_on_call([&] { result = listener_->RemoveSubscription("b"); });

  // The snapshot still holds b, but b is not called, and the remover
  // releases it, not the delivery.
  EXPECT_THAT(Deliver(), ElementsAre("a"));
  EXPECT_THAT(result.subscriber_to_release, Optional(b));
  EXPECT_EQ(0, b->releases());
  EXPECT_EQ(0, listener_->record().Count(ListenerEvent::kRelease));
}

TEST_F(EventListenerTest, LastRemovalDuringADeliveryStopsTheListener) {
  Probe* a = NewProbe("a");
  Probe* late = NewProbe("late");
  ASSERT_TRUE(listener_->AddSubscription(a, "a"));
  RemoveSubscriptionResult<Probe*> result;
  bool stopped_during_call = false;
  bool late_accepted = true;
  a->set_on_call([&] {
    result = listener_->RemoveSubscription("a");
    stopped_during_call = listener_->IsStopped();
    late_accepted = listener_->AddSubscription(late, "late");
  });

  EXPECT_THAT(Deliver(), ElementsAre("a"));
  EXPECT_TRUE(result.now_empty);
  EXPECT_EQ(std::nullopt, result.subscriber_to_release);
  EXPECT_TRUE(stopped_during_call);
  EXPECT_FALSE(late_accepted);
  EXPECT_EQ(1, a->releases());
  // A refused subscriber stays the caller's.
  EXPECT_EQ(0, late->releases());

  EXPECT_THAT(Deliver(), IsEmpty());
  EXPECT_FALSE(listener_->AddSubscription(late, "late"));
  EXPECT_TRUE(listener_->IsStopped());
}

TEST_F(EventListenerTest, SubscriptionAddedDuringADeliveryWaitsForTheNext) {
  Probe* a = NewProbe("a");
  Probe* added = NewProbe("added");
  ASSERT_TRUE(listener_->AddSubscription(a, "a"));
  a->set_on_call([&] {
    if (a->calls() == 1) {
      EXPECT_TRUE(listener_->AddSubscription(added, "added"));
    }
  });

  EXPECT_THAT(Deliver(), ElementsAre("a"));
  EXPECT_THAT(Deliver(), ElementsAre("a", "added"));
}

// Two deliveries call one subscriber at once while it is removed: the
// release waits for both calls and comes once, from the delivery that ends
// last.
TEST_F(EventListenerTest, ConcurrentDeliveriesReleaseOnceAfterTheLastCall) {
  Probe a("a");
  ASSERT_TRUE(listener_->AddSubscription(&a, "a"));
  Latch both_inside(2);
  Latch proceed(1);
  a.set_on_call([&] {
    both_inside.CountDown();
    EXPECT_TRUE(proceed.Wait());
  });
  std::thread first([&] { listener_->Deliver(); });
  std::thread second([&] { listener_->Deliver(); });
  std::vector<std::thread::id> deliverers = {first.get_id(), second.get_id()};

  ASSERT_TRUE(both_inside.Wait());
  RemoveSubscriptionResult<Probe*> result = listener_->RemoveSubscription("a");
  EXPECT_TRUE(result.removed);
  EXPECT_EQ(std::nullopt, result.subscriber_to_release);
  EXPECT_EQ(0, a.releases());
  proceed.CountDown();
  first.join();
  second.join();

  EXPECT_EQ(2, a.calls());
  EXPECT_EQ(1, a.releases());
  EXPECT_EQ(0, a.misuses());
  EXPECT_THAT(deliverers, testing::Contains(a.release_thread()));
}

TEST_F(EventListenerTest, DestructionReleasesNoSubscriber) {
  Probe* a = NewProbe("a");
  Probe* b = NewProbe("b");
  ASSERT_TRUE(listener_->AddSubscription(a, "a"));
  ASSERT_TRUE(listener_->AddSubscription(b, "b"));
  ListenerRecord& record = listener_->record();

  listener_.reset();
  EXPECT_EQ(1, record.Count(ListenerEvent::kDestroy));
  EXPECT_EQ(0, record.Count(ListenerEvent::kRelease));
  EXPECT_EQ(0, a->releases());
  EXPECT_EQ(0, b->releases());
}

}  // namespace
