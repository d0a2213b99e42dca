// The registry, one step at a time: how a key gets, keeps and loses its
// listener, and what happens when a key changes hands while a new listener
// starts. Every listener hook also checks that no lock is held around it
// (see ListenerJournal).

#include "native/key_events/event_listener_registry.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "native/key_events/testing/test_event_listener.h"

using native_testing::ListenerEvent;
using native_testing::ListenerJournal;
using native_testing::ListenerRecord;
using native_testing::Probe;
using native_testing::RegistryTest;
using native_testing::RunConcurrently;
using native_testing::TestListener;
using native_testing::TestRegistry;

namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::Eq;

constexpr ListenerEvent kStart = ListenerEvent::kStart;
constexpr ListenerEvent kStop = ListenerEvent::kStop;
constexpr ListenerEvent kRelease = ListenerEvent::kRelease;
constexpr ListenerEvent kDestroy = ListenerEvent::kDestroy;

TEST_F(RegistryTest, FirstAddMakesStartsAndInstallsTheOnlyListener) {
  std::shared_ptr<TestListener> first =
      registry_.Add(1, Factory(1), NewProbe("a"), "a");
  ASSERT_NE(nullptr, first);
  ASSERT_EQ(1u, journal_.size());
  ListenerRecord& record = journal_.at(0);
  EXPECT_THAT(record.Events(), ElementsAre(kStart));
  EXPECT_EQ(std::this_thread::get_id(), record.Thread(kStart));
  EXPECT_EQ(first, registry_.Find(1));

  for (const char* name : {"b", "a", ""}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(first, registry_.Add(1, Factory(1), NewProbe(name), name));
  }
  EXPECT_EQ(1u, journal_.size());
  EXPECT_THAT(record.Events(), ElementsAre(kStart));

  // Start() ran with the weak reference already set: the event source
  // reaches every subscription through it.
  first.reset();
  EXPECT_TRUE(record.Fire());
  EXPECT_THAT(log_.Take(), ElementsAre("a", "b", "a", ""));
}

TEST_F(RegistryTest, LastRemovalEndsTheListenerAndTheNextAddMakesANewOne) {
  Probe* earlier = NewProbe("earlier");
  Probe* later = NewProbe("later");
  Add(1, "same", earlier);
  Add(1, "same", later);
  ListenerRecord& first = journal_.at(0);
  EXPECT_THAT(DeliverTo(1), ElementsAre("earlier", "later"));

  registry_.Remove("same", 1);
  EXPECT_EQ(1, earlier->releases());
  EXPECT_EQ(0, later->releases());
  EXPECT_THAT(DeliverTo(1), ElementsAre("later"));
  EXPECT_THAT(first.Events(), ElementsAre(kStart, kRelease));

  // The second removal by the name ends the key: released, then stopped,
  // then destroyed, all on the remover's thread.
  registry_.Remove("same", 1);
  EXPECT_EQ(1, later->releases());
  EXPECT_EQ(nullptr, registry_.Find(1));
  EXPECT_THAT(first.Events(),
              ElementsAre(kStart, kRelease, kRelease, kStop, kDestroy));
  EXPECT_EQ(std::this_thread::get_id(), first.Thread(kStop));
  EXPECT_EQ(std::this_thread::get_id(), first.Thread(kDestroy));

  Add(1, "again", NewProbe("again"));
  ASSERT_EQ(2u, journal_.size());
  EXPECT_THAT(journal_.at(1).Events(), ElementsAre(kStart));
  EXPECT_THAT(DeliverTo(1), ElementsAre("again"));
}

TEST_F(RegistryTest, RemoveOfUnknownKeyOrNameChangesNothing) {
  Probe* a = NewProbe("a");
  Probe* b = NewProbe("b");
  Add(1, "a", a);
  Add(2, "b", b);
  struct Case {
    const char* what;
    const char* name;
    int64_t key;
  };
  const Case kCases[] = {
      {"key never used", "a", 3},
      {"name never added", "c", 1},
      {"name of another key", "b", 1},
      {"name of another key, other way", "a", 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    registry_.Remove(c.name, c.key);
    EXPECT_EQ(0, a->releases());
    EXPECT_EQ(0, b->releases());
    EXPECT_EQ(2u, journal_.size());
    EXPECT_THAT(journal_.at(0).Events(), ElementsAre(kStart));
    EXPECT_THAT(journal_.at(1).Events(), ElementsAre(kStart));
    EXPECT_THAT(DeliverTo(1), ElementsAre("a"));
    EXPECT_THAT(DeliverTo(2), ElementsAre("b"));
  }
}

// A listener whose last subscription is gone but which a concurrent
// Remove() has not detached yet: stopped, still in the map.
TEST_F(RegistryTest, StoppedListenerStillInTheMapIsReplaced) {
  std::shared_ptr<TestListener> stale =
      registry_.Add(1, Factory(1), NewProbe("a"), "a");
  ListenerRecord& stale_record = stale->record();
  // What Remove() does first; the rest of it has not run yet.
  RemoveSubscriptionResult<Probe*> removal = stale->RemoveSubscription("a");
  ASSERT_TRUE(removal.now_empty);
  stale->ReleaseSubscriber(*removal.subscriber_to_release);

  // Nothing finds it, so nothing removes from it.
  EXPECT_EQ(nullptr, registry_.Find(1));
  registry_.Remove("a", 1);
  EXPECT_THAT(stale_record.Events(), ElementsAre(kStart, kRelease));

  // The next Add() detaches it, installs a new started listener, and only
  // then stops the stale one.
  Add(1, "b", NewProbe("b"));
  ASSERT_EQ(2u, journal_.size());
  ListenerRecord& fresh_record = journal_.at(1);
  std::shared_ptr<TestListener> fresh = registry_.Find(1);
  ASSERT_NE(nullptr, fresh);
  EXPECT_EQ(&fresh_record, &fresh->record());
  EXPECT_THAT(stale_record.Events(), ElementsAre(kStart, kRelease, kStop));
  EXPECT_LT(fresh_record.Tick(kStart), stale_record.Tick(kStop));
  EXPECT_THAT(DeliverTo(1), ElementsAre("b"));

  // Detached: its last holder destroys it.
  stale.reset();
  EXPECT_EQ(1, stale_record.Count(kDestroy));
}

// While Add() starts its new listener, another Add() of the key installs
// one first (made here from inside Start(), on the same thread). When that
// one still takes subscriptions, the new listener loses; when it has
// stopped meanwhile, the new listener replaces it.
TEST_F(RegistryTest, KeyTakenWhileTheNewListenerStarts) {
  for (bool taken_one_stops : {false, true}) {
    SCOPED_TRACE(taken_one_stops ? "taken listener stopped"
                                 : "taken listener live");
    const int64_t key = taken_one_stops ? 2 : 1;
    const size_t outer_index = journal_.size();
    Probe* outer = NewProbe("outer");
    Probe* inner = NewProbe("inner");
    journal_.set_on_start([&](ListenerRecord& record) {
      if (&record != &journal_.at(outer_index)) {
        return;
      }
      std::shared_ptr<TestListener> taken =
          registry_.Add(key, Factory(key), inner, "inner");
      if (taken_one_stops) {
        RemoveSubscriptionResult<Probe*> removal =
            taken->RemoveSubscription("inner");
        taken->ReleaseSubscriber(*removal.subscriber_to_release);
      }
    });

    std::shared_ptr<TestListener> result =
        registry_.Add(key, Factory(key), outer, "outer");
    journal_.set_on_start(nullptr);
    ASSERT_EQ(outer_index + 2, journal_.size());
    ListenerRecord& outer_record = journal_.at(outer_index);
    ListenerRecord& taken_record = journal_.at(outer_index + 1);
    ASSERT_NE(nullptr, result);
    EXPECT_EQ(result, registry_.Find(key));
    result.reset();

    if (taken_one_stops) {
      EXPECT_EQ(&outer_record, &registry_.Find(key)->record());
      EXPECT_THAT(outer_record.Events(), ElementsAre(kStart));
      EXPECT_THAT(taken_record.Events(),
                  ElementsAre(kStart, kRelease, kStop, kDestroy));
      EXPECT_THAT(DeliverTo(key), ElementsAre("outer"));
    } else {
      EXPECT_EQ(&taken_record, &registry_.Find(key)->record());
      EXPECT_THAT(taken_record.Events(), ElementsAre(kStart));
      EXPECT_THAT(outer_record.Events(), ElementsAre(kStart, kStop, kDestroy));
      EXPECT_THAT(DeliverTo(key), ElementsAre("inner", "outer"));
    }
    EXPECT_EQ(0, outer->releases());
  }
}

TEST_F(RegistryTest, StartFailureReleasesTheSubscriberAndLeavesTheKeyEmpty) {
  for (bool stale_predecessor : {false, true}) {
    SCOPED_TRACE(stale_predecessor ? "stopped predecessor in the map"
                                   : "key never used");
    const int64_t key = stale_predecessor ? 2 : 1;
    ListenerRecord* stale_record = nullptr;
    if (stale_predecessor) {
      std::shared_ptr<TestListener> stale =
          registry_.Add(key, Factory(key), NewProbe("old"), "old");
      stale_record = &stale->record();
      RemoveSubscriptionResult<Probe*> removal =
          stale->RemoveSubscription("old");
      stale->ReleaseSubscriber(*removal.subscriber_to_release);
    }
    const size_t failing_index = journal_.size();
    Probe* refused = NewProbe("refused");

    journal_.set_start_result(false);
    EXPECT_EQ(nullptr, registry_.Add(key, Factory(key), refused, "refused"));
    journal_.set_start_result(true);

    EXPECT_EQ(1, refused->releases());
    ASSERT_EQ(failing_index + 1, journal_.size());
    EXPECT_THAT(journal_.at(failing_index).Events(),
                ElementsAre(kStart, kRelease, kStop, kDestroy));
    if (stale_record) {
      EXPECT_THAT(stale_record->Events(),
                  ElementsAre(kStart, kRelease, kStop, kDestroy));
    }
    EXPECT_EQ(nullptr, registry_.Find(key));

    Add(key, "next", NewProbe("next"));
    EXPECT_THAT(DeliverTo(key), ElementsAre("next"));
  }
}

// The subscriber's own call removes the key's last subscription, during a
// delivery that holds the listener only through its weak reference: Stop()
// comes within the call, the release after it, and the destruction when
// the delivery lets go, all on the delivering thread.
TEST_F(RegistryTest, SubscriberEndingItsOwnKeyDuringADelivery) {
  Probe* a = NewProbe("a");
  Add(1, "a", a);
  ListenerRecord& record = journal_.at(0);
  std::vector<ListenerEvent> events_after_remove;
  bool found_after_remove = true;
  a->set_on_call([&] {
    registry_.Remove("a", 1);
    events_after_remove = record.Events();
    found_after_remove = registry_.Find(1) != nullptr;
  });

  std::thread::id deliverer;
  std::thread delivery([&] {
    deliverer = std::this_thread::get_id();
    EXPECT_TRUE(record.Fire());
  });
  delivery.join();

  EXPECT_THAT(events_after_remove, ElementsAre(kStart, kStop));
  EXPECT_FALSE(found_after_remove);
  EXPECT_THAT(record.Events(), ElementsAre(kStart, kStop, kRelease, kDestroy));
  EXPECT_EQ(deliverer, record.Thread(kStop));
  EXPECT_EQ(deliverer, record.Thread(kRelease));
  EXPECT_EQ(deliverer, record.Thread(kDestroy));
  EXPECT_EQ(1, a->releases());
  EXPECT_EQ(0, a->misuses());
  EXPECT_FALSE(record.Fire());
}

// No lock is held while a subscriber runs: its call may use the registry
// and its own listener freely, for its own key and for others.
TEST_F(RegistryTest, SubscriberMayAddAndRemoveDuringItsCall) {
  Probe* a = NewProbe("a");
  Probe* b = NewProbe("b");
  Probe* added = NewProbe("added");
  Add(1, "a", a);
  Add(1, "b", b);
  a->set_on_call([&] {
    if (a->calls() > 1) {
      return;
    }
    Add(1, "added", added);
    registry_.Remove("b", 1);
    Add(2, "elsewhere", NewProbe("elsewhere"));
    registry_.Remove("elsewhere", 2);
    EXPECT_NE(nullptr, registry_.Find(1));
  });

  EXPECT_THAT(DeliverTo(1), ElementsAre("a"));
  EXPECT_EQ(1, b->releases());
  EXPECT_THAT(DeliverTo(1), ElementsAre("a", "added"));
  ASSERT_EQ(2u, journal_.size());
  EXPECT_THAT(journal_.at(1).Events(),
              ElementsAre(kStart, kRelease, kStop, kDestroy));
}

class OtherListener : public TestListener {
 public:
  using TestListener::TestListener;
};

TEST(EventListenerRegistryGetTest, OneRegistryPerListenerTypeForAllThreads) {
  std::vector<TestRegistry*> seen(4, nullptr);
  std::vector<std::function<void()>> bodies;
  for (TestRegistry*& slot : seen) {
    bodies.push_back([&slot] { slot = TestRegistry::Get(); });
  }
  RunConcurrently(bodies);
  ASSERT_NE(nullptr, seen[0]);
  EXPECT_THAT(seen, Each(Eq(seen[0])));
  EXPECT_EQ(seen[0], TestRegistry::Get());
  EXPECT_NE(static_cast<void*>(TestRegistry::Get()),
            static_cast<void*>(EventListenerRegistry<OtherListener>::Get()));
}

}  // namespace
