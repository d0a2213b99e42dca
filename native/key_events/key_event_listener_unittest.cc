#include "native/key_events/key_event_listener.h"

#include <stdint.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/mutex.h"
#include "base/testing/wait_until.h"
#include "gtest/gtest.h"
#include "native/text_correction/correction_indicator_state.h"
#include "native/toolkit.h"
#include "platform/dispatch/dispatch.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/testing/correction_indicator.h"
#include "platform/testing/global_queue.h"
#include "platform/testing/input_sources.h"
#include "platform/testing/key_presses.h"
#include "platform/testing/main_thread.h"

using base_testing::WaitUntil;

namespace {

using platform_testing::DismissCorrectionByUser;
using platform_testing::InstalledEventMonitors;
using platform_testing::KeyEventFields;
using platform_testing::KeyEventMisuses;
using platform_testing::MainThreadPause;
using platform_testing::NewKeyEvent;
using platform_testing::PostKeyEvent;
using platform_testing::ReceivedKeyEventCount;
using platform_testing::RunOnMainThread;
using platform_testing::ScopedInputSource;
using platform_testing::TakeReceivedKeyEvents;
using platform_testing::WaitForGlobalQueue;
using platform_testing::WaitForMainQueue;
using platform_testing::WaitForReceivedKeyEvents;

// One call of a KeyEventCallback, with the number of the callback that
// received it.
struct Delivery {
  int callback;
  int32_t type;
  uint64_t modifier_flags;
  bool is_a_repeat;
  int32_t key_code;
  std::string characters;
  std::string characters_ignoring_modifiers;
  bool input_method_active;
  bool operator==(const Delivery&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Delivery& d) {
  return out << "{cb " << d.callback << " type " << d.type << " flags "
             << d.modifier_flags << " repeat " << d.is_a_repeat << " code "
             << d.key_code << " '" << d.characters << "' '"
             << d.characters_ignoring_modifiers << "' ime "
             << d.input_method_active << "}";
}

// What the callbacks received; written on the main thread, read after
// waiting for it.
Mutex g_mutex;
std::vector<Delivery> g_deliveries GUARDED_BY(g_mutex);
bool g_off_main_thread GUARDED_BY(g_mutex) = false;
// What a callback does after recording, on the main thread.
std::function<void(int callback)> g_reaction GUARDED_BY(g_mutex);

std::vector<Delivery> TakeDeliveries() {
  MutexLock lock(&g_mutex);
  return std::exchange(g_deliveries, {});
}

template <int N>
void Record(int32_t type,
            uint64_t modifier_flags,
            bool is_a_repeat,
            int32_t key_code,
            const char* characters,
            const char* characters_ignoring_modifiers,
            bool input_method_active) {
  std::function<void(int)> reaction;
  {
    MutexLock lock(&g_mutex);
    g_deliveries.push_back({N, type, modifier_flags, is_a_repeat, key_code,
                            characters, characters_ignoring_modifiers,
                            input_method_active});
    g_off_main_thread |= pthread_main_np() != 1;
    reaction = g_reaction;
  }
  if (reaction) {
    reaction(N);
  }
}

void SetReaction(std::function<void(int)> reaction) {
  MutexLock lock(&g_mutex);
  g_reaction = std::move(reaction);
}

class KeyEventListenerTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WaitForMainQueue());
    ASSERT_TRUE(InstalledEventMonitors().empty());
    TakeReceivedKeyEvents();
    TakeDeliveries();
  }
  void TearDown() override {
    SetReaction(nullptr);
    ASSERT_TRUE(WaitForMainQueue());
    EXPECT_TRUE(InstalledEventMonitors().empty());
    EXPECT_EQ(misuses_, KeyEventMisuses());
    MutexLock lock(&g_mutex);
    EXPECT_FALSE(g_off_main_thread);
  }

  // Posts an event as the user's key press and waits until the application
  // has it; returns it.
  ScopedTypeRef<NSEvent*> Press(const KeyEventFields& fields) {
    ScopedTypeRef<NSEvent*> event = NewKeyEvent(fields);
    const uint64_t before = ReceivedKeyEventCount();
    PostKeyEvent(event.get());
    EXPECT_TRUE(WaitForReceivedKeyEvents(before + 1));
    EXPECT_TRUE(WaitForMainQueue());
    return event;
  }

  const size_t misuses_ = KeyEventMisuses();
  ScopedAutoreleasePool pool_;
};

TEST_F(KeyEventListenerTest, EachEventArrivesAsSevenValues) {
  add_event_listener(1, "a", &Record<1>);
  const struct {
    const char* name;
    KeyEventFields fields;
    Delivery expected;
  } kCases[] = {
      {"key down",
       {NSEventTypeKeyDown, NSEventModifierFlagShift, 0, "A", "a", false},
       {1, 10, NSEventModifierFlagShift, false, 0, "A", "a", false}},
      {"repeated key down, every flag bit",
       {NSEventTypeKeyDown,
        ~NSEventModifierFlags{0} & ~(1ul << 18) & ~(1ul << 20), 0xFFFF,
        "caf\xC3\xA9", "e", true},
       {1, 10, ~uint64_t{0} & ~(1ull << 18) & ~(1ull << 20), true, 65535,
        "caf\xC3\xA9", "e", false}},
      {"key up",
       {NSEventTypeKeyUp, 0, 126, "\xEF\x9C\x80", "", false},
       {1, 11, 0, false, 126, "\xEF\x9C\x80", "", false}},
      {"modifier change",
       {NSEventTypeFlagsChanged, NSEventModifierFlagCommand | 0x108, 55},
       {1, 12, NSEventModifierFlagCommand | 0x108, false, 55, "", "", false}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Press(c.fields);
    EXPECT_EQ(std::vector<Delivery>{c.expected}, TakeDeliveries());
  }
  remove_event_listener(1, "a");
}

TEST_F(KeyEventListenerTest, UnderAnInputMethodOnlyDirectKeysAndShortcuts) {
  add_event_listener(1, "a", &Record<1>);
  ScopedInputSource input_method(InputSourceKind::kInputMethod);
  const struct {
    const char* name;
    unsigned short code;
    NSEventModifierFlags flags;
    bool arrives;
  } kCases[] = {
      {"letter", 0, 0, false},
      {"Shift letter", 0, NSEventModifierFlagShift, false},
      {"Return", 36, 0, true},
      {"up arrow", 126, 0, true},
      {"Control letter", 0, NSEventModifierFlagControl, true},
      {"Command letter", 0, NSEventModifierFlagCommand, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Press({NSEventTypeKeyDown, c.flags, c.code, "x", "x"});
    std::vector<Delivery> deliveries = TakeDeliveries();
    ASSERT_EQ(c.arrives ? 1u : 0u, deliveries.size());
    if (c.arrives) {
      EXPECT_TRUE(deliveries[0].input_method_active);
      EXPECT_EQ(c.code, deliveries[0].key_code);
    }
  }
  remove_event_listener(1, "a");
}

TEST_F(KeyEventListenerTest, SubscriptionsOfAKeyAreCalledInOrder) {
  add_event_listener(1, "a", &Record<1>);
  add_event_listener(1, "b", &Record<2>);
  // The same callback twice, under one name: two subscriptions.
  add_event_listener(1, "b", &Record<3>);
  ASSERT_EQ(1u, InstalledEventMonitors().size());
  NSObject* monitor = InstalledEventMonitors()[0].monitor;
  auto callbacks = [] {
    std::vector<int> numbers;
    for (const Delivery& delivery : TakeDeliveries()) {
      numbers.push_back(delivery.callback);
    }
    return numbers;
  };
  Press({NSEventTypeKeyDown, 0, 0, "a", "a"});
  EXPECT_EQ((std::vector<int>{1, 2, 3}), callbacks());
  // The first "b" goes; the other subscriptions and the monitor stay.
  remove_event_listener(1, "b");
  Press({NSEventTypeKeyDown, 0, 0, "a", "a"});
  EXPECT_EQ((std::vector<int>{1, 3}), callbacks());
  ASSERT_EQ(1u, InstalledEventMonitors().size());
  EXPECT_EQ(monitor, InstalledEventMonitors()[0].monitor);
  // Names that match nothing change nothing.
  remove_event_listener(1, "B");
  remove_event_listener(2, "a");
  remove_event_listener(1, "a ");
  Press({NSEventTypeKeyDown, 0, 0, "a", "a"});
  EXPECT_EQ((std::vector<int>{1, 3}), callbacks());
  remove_event_listener(1, "a");
  remove_event_listener(1, "b");
  ASSERT_TRUE(WaitForMainQueue());
  EXPECT_TRUE(InstalledEventMonitors().empty());
  Press({NSEventTypeKeyDown, 0, 0, "a", "a"});
  EXPECT_TRUE(callbacks().empty());
}

TEST_F(KeyEventListenerTest, TwoKeysHaveTwoMonitorsAndBothSeeEachEvent) {
  add_event_listener(1, "a", &Record<1>);
  add_event_listener(2, "a", &Record<2>);
  EXPECT_EQ(2u, InstalledEventMonitors().size());
  Press({NSEventTypeKeyUp, 0, 3, "f", "f"});
  EXPECT_EQ(2u, TakeDeliveries().size());
  remove_event_listener(1, "a");
  remove_event_listener(2, "a");
}

TEST_F(KeyEventListenerTest, ANewListenerAfterTheLastRemoval) {
  add_event_listener(1, "a", &Record<1>);
  ASSERT_EQ(1u, InstalledEventMonitors().size());
  NSObject* old_monitor = InstalledEventMonitors()[0].monitor;
  std::weak_ptr<KeyEventListener> old_listener =
      KeyEventListenerRegistry::Get()->Find(1);
  ASSERT_FALSE(old_listener.expired());
  {
    MainThreadPause pause;
    remove_event_listener(1, "a");
    EXPECT_TRUE(old_listener.expired());
    add_event_listener(1, "a", &Record<2>);
    // The old monitor's removal waits on the main queue; the new one is in.
    auto installed = InstalledEventMonitors();
    ASSERT_EQ(2u, installed.size());
    EXPECT_EQ(old_monitor, installed[0].monitor);
  }
  ASSERT_TRUE(WaitForMainQueue());
  auto installed = InstalledEventMonitors();
  ASSERT_EQ(1u, installed.size());
  EXPECT_NE(old_monitor, installed[0].monitor);
  Press({NSEventTypeKeyDown, 0, 0, "a", "a"});
  std::vector<Delivery> deliveries = TakeDeliveries();
  ASSERT_EQ(1u, deliveries.size());
  EXPECT_EQ(2, deliveries[0].callback);
  remove_event_listener(1, "a");
}

TEST_F(KeyEventListenerTest, ACallbackMayRemoveOrAddSubscriptions) {
  const struct {
    const char* name;
    // Keys and names of subscriptions 1 and 2 before the first event.
    bool second_subscribed;
    std::function<void(int)> reaction;
    std::vector<int> first_event;
    std::vector<int> second_event;
  } kCases[] = {
      {"removes its own, the key's last",
       false,
       [](int callback) { remove_event_listener(1, "one"); },
       {1},
       {}},
      {"removes its own, another stays",
       true,
       [](int callback) {
         if (callback == 1) {
           remove_event_listener(1, "one");
         }
       },
       {1, 2},
       {2}},
      {"removes the next one before its turn",
       true,
       [](int callback) {
         if (callback == 1) {
           remove_event_listener(1, "two");
         }
       },
       {1},
       {1}},
      {"adds one, called from the next event on",
       false,
       [](int callback) {
         if (callback == 1) {
           SetReaction(nullptr);
           add_event_listener(1, "two", &Record<2>);
         }
       },
       {1},
       {1, 2}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    add_event_listener(1, "one", &Record<1>);
    if (c.second_subscribed) {
      add_event_listener(1, "two", &Record<2>);
    }
    SetReaction(c.reaction);
    auto callbacks = [] {
      std::vector<int> numbers;
      for (const Delivery& delivery : TakeDeliveries()) {
        numbers.push_back(delivery.callback);
      }
      return numbers;
    };
    Press({NSEventTypeKeyDown, 0, 0, "a", "a"});
    EXPECT_EQ(c.first_event, callbacks());
    SetReaction(nullptr);
    Press({NSEventTypeKeyDown, 0, 0, "a", "a"});
    EXPECT_EQ(c.second_event, callbacks());
    remove_event_listener(1, "one");
    remove_event_listener(1, "two");
    ASSERT_TRUE(WaitForMainQueue());
    EXPECT_TRUE(InstalledEventMonitors().empty());
    EXPECT_EQ(nullptr, KeyEventListenerRegistry::Get()->Find(1));
  }
}

TEST_F(KeyEventListenerTest, ALastRemovalInsideACallbackEndsTheListenerThere) {
  add_event_listener(1, "one", &Record<1>);
  std::weak_ptr<KeyEventListener> listener =
      KeyEventListenerRegistry::Get()->Find(1);
  std::atomic<bool> alive_in_callback{false};
  SetReaction([&](int) {
    remove_event_listener(1, "one");
    // The delivery still holds the stopped listener.
    alive_in_callback = !listener.expired();
  });
  Press({NSEventTypeKeyDown, 0, 0, "a", "a"});
  EXPECT_TRUE(alive_in_callback.load());
  EXPECT_TRUE(listener.expired());
  EXPECT_EQ(1u, TakeDeliveries().size());
}

TEST_F(KeyEventListenerTest, EventsBetweenTheStopAndTheRemovalReachNothing) {
  add_event_listener(1, "a", &Record<1>);
  ScopedTypeRef<NSEvent*> event =
      NewKeyEvent({NSEventTypeKeyDown, 0, 0, "a", "a"});
  const uint64_t before = ReceivedKeyEventCount();
  {
    MainThreadPause pause;
    PostKeyEvent(event.get());
    remove_event_listener(1, "a");
  }
  ASSERT_TRUE(WaitForReceivedKeyEvents(before + 1));
  ASSERT_TRUE(WaitForMainQueue());
  EXPECT_TRUE(TakeDeliveries().empty());
  auto received = TakeReceivedKeyEvents();
  ASSERT_EQ(1u, received.size());
  EXPECT_EQ(event.get(), received[0].get());
}

TEST_F(KeyEventListenerTest, WhileAnIndicatorIsUpNoCallbackIsCalled) {
  add_event_listener(1, "a", &Record<1>);
  std::atomic<bool> release{false};
  show_text_completion_menu(nullptr, 0, 0, 1, 1, "teh", nullptr, 0,
                            [&release](const char*) {
                              WaitUntil([&release] { return release.load(); });
                            });
  ASSERT_TRUE(WaitForMainQueue());
  Press({NSEventTypeKeyDown, 0, 36, "\r", "\r"});
  Press({NSEventTypeKeyUp, 0, 36, "\r", "\r"});
  Press({NSEventTypeFlagsChanged, NSEventModifierFlagShift, 56});
  EXPECT_TRUE(TakeDeliveries().empty());
  release = true;
  ASSERT_TRUE(WaitForGlobalQueue());
  Press({NSEventTypeKeyDown, 0, 36, "\r", "\r"});
  EXPECT_EQ(1u, TakeDeliveries().size());
  remove_event_listener(1, "a");
  platform_testing::ClearCorrectionRequests();
}

TEST_F(KeyEventListenerTest, NullNamesAndCallbacksDoNothing) {
  add_event_listener(1, nullptr, &Record<1>);
  add_event_listener(1, "a", nullptr);
  EXPECT_TRUE(InstalledEventMonitors().empty());
  EXPECT_EQ(nullptr, KeyEventListenerRegistry::Get()->Find(1));
  add_event_listener(1, "a", &Record<1>);
  remove_event_listener(1, nullptr);
  Press({NSEventTypeKeyDown, 0, 0, "a", "a"});
  EXPECT_EQ(1u, TakeDeliveries().size());
  // The empty name is a name like any other.
  add_event_listener(1, "", &Record<2>);
  remove_event_listener(1, "a");
  Press({NSEventTypeKeyDown, 0, 0, "a", "a"});
  std::vector<Delivery> deliveries = TakeDeliveries();
  ASSERT_EQ(1u, deliveries.size());
  EXPECT_EQ(2, deliveries[0].callback);
  remove_event_listener(1, "");
}

// The stress test's callbacks: each thread has its own, with its count of
// calls and a flag that is set while its subscription may be called.
constexpr int kStressThreads = 4;
std::atomic<bool> g_may_be_called[kStressThreads];
std::atomic<int64_t> g_stress_calls[kStressThreads];
std::atomic<int> g_stress_violations{0};

template <int T>
void StressCallback(int32_t,
                    uint64_t,
                    bool,
                    int32_t,
                    const char*,
                    const char*,
                    bool) {
  if (!g_may_be_called[T].load()) {
    ++g_stress_violations;
  }
  ++g_stress_calls[T];
}

constexpr KeyEventCallback kStressCallbacks[kStressThreads] = {
    &StressCallback<0>, &StressCallback<1>, &StressCallback<2>,
    &StressCallback<3>};

TEST_F(KeyEventListenerTest, StressSubscriptionsWhileKeysAreStreaming) {
  constexpr int kRounds = 50;
  constexpr int64_t kKeys = 2;
  // Events posted and not yet received, at most: the desktop keeps pace
  // with the main thread.
  constexpr uint64_t kInFlight = 16;
  const uint64_t received_before = ReceivedKeyEventCount();
  std::atomic<int> subscribers_done{0};
  std::atomic<bool> desktop_ended{false};
  std::vector<ScopedTypeRef<NSEvent*>> posted;

  // Listeners seen while the test ran, to check that none outlives it.
  Mutex seen_mutex;
  std::vector<std::weak_ptr<KeyEventListener>> seen;

  // Streams until every subscriber is done, so that each subscription sees
  // events.
  std::thread desktop([&] {
    ScopedAutoreleasePool pool;
    for (int i = 0; subscribers_done.load() < kStressThreads; ++i) {
      const NSEventType type =
          i % 3 == 0
              ? NSEventTypeKeyDown
              : (i % 3 == 1 ? NSEventTypeKeyUp : NSEventTypeFlagsChanged);
      posted.push_back(
          NewKeyEvent({type, NSEventModifierFlagShift,
                       static_cast<unsigned short>(i % 128), "k", "k"}));
      PostKeyEvent(posted.back().get());
      const uint64_t count = posted.size();
      if (!WaitUntil([&] {
            return ReceivedKeyEventCount() + kInFlight >=
                   received_before + count;
          })) {
        ADD_FAILURE() << "the main thread did not keep pace";
        break;
      }
    }
    desktop_ended = true;
  });
  std::vector<std::thread> subscribers;
  for (int t = 0; t < kStressThreads; ++t) {
    subscribers.emplace_back([&, t] {
      const int64_t key = t % kKeys;
      const std::string name = "t" + std::to_string(t);
      for (int round = 0; round < kRounds; ++round) {
        g_may_be_called[t] = true;
        const int64_t calls = g_stress_calls[t].load();
        add_event_listener(key, name.c_str(), kStressCallbacks[t]);
        if (round % 4 == 0) {
          // A second subscription of the same callback under the same name.
          add_event_listener(key, name.c_str(), kStressCallbacks[t]);
          remove_event_listener(key, name.c_str());
        }
        if (std::shared_ptr<KeyEventListener> listener =
                KeyEventListenerRegistry::Get()->Find(key)) {
          MutexLock lock(&seen_mutex);
          seen.push_back(listener);
        }
        EXPECT_TRUE(
            WaitUntil([&] { return g_stress_calls[t].load() > calls; }));
        remove_event_listener(key, name.c_str());
        // A call that began before the removal has ended once the main
        // thread has moved on; from here on none may begin.
        RunOnMainThread([] {});
        g_may_be_called[t] = false;
        std::this_thread::yield();
      }
      ++subscribers_done;
    });
  }
  for (std::thread& subscriber : subscribers) {
    subscriber.join();
  }
  desktop.join();

  ASSERT_TRUE(WaitForReceivedKeyEvents(received_before + posted.size()));
  ASSERT_TRUE(WaitForMainQueue());
  EXPECT_EQ(received_before + posted.size(), ReceivedKeyEventCount());
  auto received = TakeReceivedKeyEvents();
  ASSERT_EQ(posted.size(), received.size());
  for (size_t i = 0; i < posted.size(); ++i) {
    ASSERT_EQ(posted[i].get(), received[i].get()) << i;
  }
  EXPECT_EQ(0, g_stress_violations.load());
  EXPECT_TRUE(InstalledEventMonitors().empty());
  for (int64_t key = 0; key < kKeys; ++key) {
    EXPECT_EQ(nullptr, KeyEventListenerRegistry::Get()->Find(key));
  }
  MutexLock lock(&seen_mutex);
  EXPECT_FALSE(seen.empty());
  for (const auto& listener : seen) {
    EXPECT_TRUE(listener.expired());
  }
}

}  // namespace
