// The registry under real races. Each test runs rounds for a bounded time
// and checks, whatever the interleaving, that every subscriber is released
// exactly once and never while being called, that a key has at most one
// installed listener, and that every listener ends exactly once.

#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "native/key_events/event_listener_registry.h"
#include "native/key_events/testing/test_event_listener.h"

using native_testing::Latch;
using native_testing::ListenerEvent;
using native_testing::ListenerRecord;
using native_testing::Probe;
using native_testing::RegistryTest;
using native_testing::RunConcurrently;
using native_testing::TestListener;

namespace {

using ::testing::ElementsAre;

constexpr ListenerEvent kStart = ListenerEvent::kStart;
constexpr ListenerEvent kStop = ListenerEvent::kStop;
constexpr ListenerEvent kRelease = ListenerEvent::kRelease;
constexpr ListenerEvent kDestroy = ListenerEvent::kDestroy;

// How long a test races, and how many rounds it runs at least and at most
// whatever the machine.
constexpr std::chrono::milliseconds kRaceTime{300};
constexpr int kMinRounds = 20;
constexpr int kMaxRounds = 2000;

// Calls `round` with 0, 1, 2, ... until the race time is up or a check
// failed.
void RepeatRounds(const std::function<void(int)>& round) {
  const auto end = std::chrono::steady_clock::now() + kRaceTime;
  for (int i = 0; i < kMaxRounds; ++i) {
    if (i >= kMinRounds && std::chrono::steady_clock::now() >= end) {
      return;
    }
    round(i);
    if (testing::Test::HasFailure()) {
      return;
    }
  }
}

// A listener that is gone: started once, stopped once or twice (an Add()
// and a Remove() may both end it), destroyed once and last.
void ExpectEndedOnce(const ListenerRecord& record) {
  EXPECT_EQ(1, record.Count(kStart));
  EXPECT_GE(record.Count(kStop), 1);
  EXPECT_LE(record.Count(kStop), 2);
  EXPECT_EQ(1, record.Count(kDestroy));
  std::vector<ListenerEvent> events = record.Events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(kDestroy, events.back());
}

class RegistryRaceTest : public RegistryTest {
 protected:
  struct Outcomes {
    int add_first = 0;
    int remove_first = 0;
    // Remove first, and Add() came between Remove()'s removal and its look
    // at the map, so that both stopped the old listener.
    int stopped_twice = 0;
  };

  // One round on a fresh key that holds one subscription: Add() of a second
  // subscription races Remove() of the first, the key's last. Both threads
  // run, and the one of `add_goes_first` begins a moment ahead, which makes
  // its order likely but not certain; the outcome says whose listener step
  // came first, and each outcome has its own checks.
  void RaceAddAgainstLastRemove(int64_t key,
                                bool add_goes_first,
                                Outcomes* outcomes) {
    Probe* old_probe = probes_.New("old");
    Probe* new_probe = probes_.New("new");
    Add(key, "old", old_probe);
    ListenerRecord* old_record = journal_.ForKey(key).at(0);
    std::function<void()> add = [&] { Add(key, "new", new_probe); };
    std::function<void()> remove = [&] { registry_.Remove("old", key); };
    std::function<void()>& first = add_goes_first ? add : remove;
    std::function<void()>& second = add_goes_first ? remove : add;
    std::atomic<bool> first_began{false};
    RunConcurrently({[&] {
                       first_began.store(true);
                       first();
                     },
                     [&] {
                       while (!first_began.load()) {
                         std::this_thread::yield();
                       }
                       second();
                     }});

    EXPECT_EQ(1, old_probe->releases());
    EXPECT_EQ(0, new_probe->releases());
    std::shared_ptr<TestListener> live = registry_.Find(key);
    ASSERT_NE(nullptr, live);
    live->Deliver();
    EXPECT_EQ(0, old_probe->calls());
    EXPECT_EQ(1, new_probe->calls());
    std::vector<ListenerRecord*> made = journal_.ForKey(key);
    ListenerRecord& live_record = live->record();
    live.reset();
    if (&live_record == old_record) {
      // The old listener took the new subscription and stays.
      ++outcomes->add_first;
      EXPECT_EQ(1u, made.size());
      EXPECT_THAT(old_record->Events(), ElementsAre(kStart, kRelease));
    } else {
      // The old listener stopped; a new one was started and installed.
      ++outcomes->remove_first;
      ASSERT_EQ(2u, made.size());
      EXPECT_EQ(made[1], &live_record);
      EXPECT_THAT(live_record.Events(), ElementsAre(kStart));
      EXPECT_EQ(1, old_record->Count(kRelease));
      ExpectEndedOnce(*old_record);
      if (old_record->Count(kStop) == 2) {
        ++outcomes->stopped_twice;
      }
    }

    registry_.Remove("new", key);
    EXPECT_EQ(1, new_probe->releases());
    ExpectEndedOnce(live_record);
  }
};

TEST_F(RegistryRaceTest, TwoFirstAddsOfAKeyInstallOneListener) {
  // Each Start() waits for the other, so that both Add() calls really make
  // and start a listener of their own before either installs one.
  Latch* both_started = nullptr;
  journal_.set_on_start(
      [&](ListenerRecord&) { EXPECT_TRUE(both_started->ArriveAndWait()); });
  RepeatRounds([&](int round) {
    const int64_t key = round + 1;
    Latch latch(2);
    both_started = &latch;
    Probe* a = probes_.New("a");
    Probe* b = probes_.New("b");
    RunConcurrently({[&] { Add(key, "a", a); }, [&] { Add(key, "b", b); }});

    std::vector<ListenerRecord*> made = journal_.ForKey(key);
    ASSERT_EQ(2u, made.size());
    std::shared_ptr<TestListener> winner = registry_.Find(key);
    ASSERT_NE(nullptr, winner);
    ListenerRecord& winner_record = winner->record();
    ListenerRecord& loser_record =
        &winner_record == made[0] ? *made[1] : *made[0];
    EXPECT_THAT(winner_record.Events(), ElementsAre(kStart));
    EXPECT_THAT(loser_record.Events(), ElementsAre(kStart, kStop, kDestroy));
    // The winner holds both subscriptions.
    winner->Deliver();
    winner.reset();
    EXPECT_EQ(1, a->calls());
    EXPECT_EQ(1, b->calls());

    registry_.Remove("a", key);
    registry_.Remove("b", key);
    EXPECT_EQ(1, a->releases());
    EXPECT_EQ(1, b->releases());
    EXPECT_THAT(winner_record.Events(),
                ElementsAre(kStart, kRelease, kRelease, kStop, kDestroy));
  });
}

TEST_F(RegistryRaceTest, AddAgainstRemovalOfTheLastSubscription) {
  Outcomes outcomes;
  RepeatRounds([&](int round) {
    RaceAddAgainstLastRemove(round + 1, round % 2 == 0, &outcomes);
  });
  // The favoured order alternates, so both come up on any machine; how
  // often both calls stopped the old listener depends on the scheduler.
  EXPECT_GT(outcomes.add_first, 0);
  EXPECT_GT(outcomes.remove_first, 0);
  RecordProperty("add_first", outcomes.add_first);
  RecordProperty("remove_first", outcomes.remove_first);
  RecordProperty("stopped_twice", outcomes.stopped_twice);
}

// Writers add and remove subscriptions under a few keys while deliverers
// deliver through the installed listeners and through the weak references
// of listeners old and new, as event sources do.
TEST_F(RegistryRaceTest, ManyThreadsAddAndRemoveWhileDeliveriesRun) {
  constexpr int kKeys = 3;
  constexpr int kWriters = 4;
  constexpr int kDeliverers = 2;
  // Subscriptions one writer holds at most at once.
  constexpr size_t kHeld = 3;
  const auto end = std::chrono::steady_clock::now() + kRaceTime;
  std::atomic<int> writers_running{kWriters};
  // A writer's subscription keeps its listener installed: every look-up of
  // the key meanwhile must find that same listener.
  std::atomic<int> wrong_listener{0};

  auto writer = [&](int index) {
    struct Held {
      int64_t key;
      std::string name;
      TestListener* listener;
    };
    std::minstd_rand random(index);
    std::vector<Held> held;
    auto check = [&](const Held& entry) {
      if (registry_.Find(entry.key).get() != entry.listener) {
        wrong_listener.fetch_add(1);
      }
    };
    auto remove_at = [&](size_t position) {
      Held entry = held[position];
      held.erase(held.begin() + position);
      check(entry);
      registry_.Remove(entry.name, entry.key);
    };
    for (int serial = 0; std::chrono::steady_clock::now() < end; ++serial) {
      if (held.size() < kHeld && (held.empty() || random() % 2)) {
        const int64_t key = 1 + random() % kKeys;
        std::string name =
            "w" + std::to_string(index) + "-" + std::to_string(serial);
        Probe* probe = probes_.New(name);
        std::shared_ptr<TestListener> listener =
            registry_.Add(key, Factory(key), probe, name);
        held.push_back({key, name, listener.get()});
        check(held.back());
      } else {
        remove_at(random() % held.size());
      }
    }
    while (!held.empty()) {
      remove_at(held.size() - 1);
    }
    writers_running.fetch_sub(1);
  };
  auto deliverer = [&](int index) {
    std::minstd_rand random(100 + index);
    while (writers_running.load() > 0) {
      for (int64_t key = 1; key <= kKeys; ++key) {
        if (std::shared_ptr<TestListener> listener = registry_.Find(key)) {
          listener->Deliver();
        }
      }
      if (size_t made = journal_.size()) {
        journal_.at(random() % made).Fire();
      }
    }
  };
  std::vector<std::function<void()>> bodies;
  for (int i = 0; i < kWriters; ++i) {
    bodies.push_back([&writer, i] { writer(i); });
  }
  for (int i = 0; i < kDeliverers; ++i) {
    bodies.push_back([&deliverer, i] { deliverer(i); });
  }
  RunConcurrently(bodies);

  EXPECT_EQ(0, wrong_listener.load());
  int calls = 0;
  for (Probe* probe : probes_.All()) {
    SCOPED_TRACE(probe->label());
    EXPECT_EQ(1, probe->releases());
    EXPECT_EQ(0, probe->misuses());
    calls += probe->calls();
  }
  for (size_t i = 0; i < journal_.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectEndedOnce(journal_.at(i));
  }
  for (int64_t key = 1; key <= kKeys; ++key) {
    EXPECT_EQ(nullptr, registry_.Find(key));
  }
  RecordProperty("subscriptions", static_cast<int>(probes_.All().size()));
  RecordProperty("listeners", static_cast<int>(journal_.size()));
  RecordProperty("calls", calls);
}

}  // namespace
