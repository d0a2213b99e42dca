#include "native/key_events/key_event_monitor.h"

#include <stdint.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <vector>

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

using platform_testing::ClearCorrectionRequests;
using platform_testing::CorrectionDismissRequests;
using platform_testing::InputSourceCopiesMade;
using platform_testing::InstalledEventMonitors;
using platform_testing::KeyEventFields;
using platform_testing::KeyEventMisuses;
using platform_testing::MainThreadPause;
using platform_testing::NewKeyEvent;
using platform_testing::OutstandingInputSourceCopies;
using platform_testing::PostKeyEvent;
using platform_testing::ScopedInputSource;
using platform_testing::TakeReceivedKeyEvents;
using platform_testing::WaitForGlobalQueue;
using platform_testing::WaitForMainQueue;

// The keys that an input method leaves alone, as the platform names them.
const std::set<unsigned short> kDirectKeys = {
    18, 19, 20,  21,  22,  23,  25,  26,  28,  29,  36, 48,
    49, 51, 53,  76,  82,  83,  84,  85,  86,  87,  88, 89,
    91, 92, 115, 116, 117, 119, 121, 123, 124, 125, 126};

// One call of a monitor's callback.
struct Call {
  NSEvent* event;
  bool input_method_active;
  bool operator==(const Call&) const = default;
};

// Records the calls of a monitor's callback, which run on the main thread
// only; read after WaitForMainQueue.
class Recorder {
 public:
  KeyEventMonitor::Callback Callback() {
    return [this, alive = alive_](NSEvent* event, bool input_method_active) {
      on_main_thread_ &= pthread_main_np() == 1;
      calls_.push_back({event, input_method_active});
    };
  }
  std::vector<Call> Take() { return std::exchange(calls_, {}); }
  bool AllOnMainThread() const { return on_main_thread_; }
  // How many references to the callback's captures are alive, this one
  // included.
  long Holders() const { return alive_.use_count(); }

 private:
  std::vector<Call> calls_;
  bool on_main_thread_ = true;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

class KeyEventMonitorTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WaitForMainQueue());
    ASSERT_TRUE(InstalledEventMonitors().empty());
    ASSERT_FALSE(CorrectionIndicatorState::Get()->IsShown());
    TakeReceivedKeyEvents();
    ClearCorrectionRequests();
  }
  void TearDown() override {
    ASSERT_TRUE(WaitForMainQueue());
    EXPECT_TRUE(InstalledEventMonitors().empty());
    EXPECT_EQ(0u, OutstandingInputSourceCopies());
    EXPECT_EQ(misuses_, KeyEventMisuses());
  }

  // Posts one event of `fields` as the user's key press and returns it.
  NSEvent* Press(const KeyEventFields& fields) {
    ScopedTypeRef<NSEvent*> event = NewKeyEvent(fields);
    PostKeyEvent(event.get());
    events_.push_back(event);
    return event.get();
  }

  // Every event pressed so far reached the application, unchanged and in
  // order.
  void ExpectAllReceived() {
    ASSERT_TRUE(WaitForMainQueue());
    auto received = TakeReceivedKeyEvents();
    ASSERT_EQ(events_.size(), received.size());
    for (size_t i = 0; i < events_.size(); ++i) {
      EXPECT_EQ(events_[i].get(), received[i].get()) << i;
    }
    events_.clear();
  }

  const size_t misuses_ = KeyEventMisuses();
  ScopedAutoreleasePool pool_;
  std::vector<ScopedTypeRef<NSEvent*>> events_;
  Recorder recorder_;
};

TEST_F(KeyEventMonitorTest, TheInputMethodFilter) {
  KeyEventMonitor monitor(recorder_.Callback());
  monitor.Start();
  const struct {
    const char* name;
    InputSourceKind source;
  } kSources[] = {
      {"keyboard layout", InputSourceKind::kKeyboardLayout},
      {"input method", InputSourceKind::kInputMethod},
      {"no source", InputSourceKind::kNone},
  };
  const NSEventModifierFlags kModifiers[] = {
      0, NSEventModifierFlagShift, NSEventModifierFlagOption,
      NSEventModifierFlagControl, NSEventModifierFlagCommand};
  std::vector<unsigned short> codes;
  for (unsigned short code = 0; code < 128; ++code) {
    codes.push_back(code);
  }
  for (unsigned short code : {128, 200, 0xFFFF}) {
    codes.push_back(code);
  }
  for (const auto& source : kSources) {
    SCOPED_TRACE(source.name);
    ScopedInputSource scoped(source.source);
    const bool input_method = source.source == InputSourceKind::kInputMethod;
    const uint64_t copies = InputSourceCopiesMade();
    std::vector<Call> expected;
    for (unsigned short code : codes) {
      for (NSEventModifierFlags modifiers : kModifiers) {
        NSEvent* event = Press({NSEventTypeKeyDown, modifiers, code, "k", "k"});
        const bool passes = !input_method || kDirectKeys.count(code) ||
                            (modifiers & (NSEventModifierFlagControl |
                                          NSEventModifierFlagCommand));
        if (passes) {
          expected.push_back({event, input_method});
        }
      }
    }
    ExpectAllReceived();
    const std::vector<Call> calls = recorder_.Take();
    ASSERT_EQ(expected.size(), calls.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(expected[i], calls[i])
          << "code " << expected[i].event->keyCode() << " modifiers "
          << expected[i].event->modifierFlags();
    }
    // The source is fetched and released anew for every event.
    const uint64_t per_event = source.source == InputSourceKind::kNone ? 0 : 1;
    EXPECT_EQ(copies + per_event * codes.size() * std::size(kModifiers),
              InputSourceCopiesMade());
    EXPECT_EQ(0u, OutstandingInputSourceCopies());
  }
  EXPECT_TRUE(recorder_.AllOnMainThread());
}

TEST_F(KeyEventMonitorTest, ShiftsOwnModifierChange) {
  KeyEventMonitor monitor(recorder_.Callback());
  monitor.Start();
  const struct {
    const char* name;
    InputSourceKind source;
    NSEventModifierFlags flags;
    bool passes;
  } kCases[] = {
      {"alone, input method", InputSourceKind::kInputMethod,
       NSEventModifierFlagShift, false},
      {"released, input method", InputSourceKind::kInputMethod, 0, false},
      {"with Control, input method", InputSourceKind::kInputMethod,
       NSEventModifierFlagShift | NSEventModifierFlagControl, true},
      {"with Command, input method", InputSourceKind::kInputMethod,
       NSEventModifierFlagShift | NSEventModifierFlagCommand, true},
      {"with Option, input method", InputSourceKind::kInputMethod,
       NSEventModifierFlagShift | NSEventModifierFlagOption, false},
      {"alone, keyboard layout", InputSourceKind::kKeyboardLayout,
       NSEventModifierFlagShift, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ScopedInputSource scoped(c.source);
    NSEvent* event = Press({NSEventTypeFlagsChanged, c.flags, 56});
    ExpectAllReceived();
    std::vector<Call> expected;
    if (c.passes) {
      expected.push_back({event, c.source == InputSourceKind::kInputMethod});
    }
    EXPECT_EQ(expected, recorder_.Take());
  }
}

TEST_F(KeyEventMonitorTest, AnIndicatorThatIsUpTakesEveryEvent) {
  KeyEventMonitor monitor(recorder_.Callback());
  monitor.Start();
  std::atomic<bool> release{false};
  std::atomic<int> completions{0};
  show_text_completion_menu(nullptr, 0, 0, 1, 1, "teh", nullptr, 0,
                            [&](const char*) {
                              ++completions;
                              WaitUntil([&release] { return release.load(); });
                            });
  ASSERT_TRUE(WaitForMainQueue());
  const uint64_t copies = InputSourceCopiesMade();
  // The record stays up while the completion waits in its callback.
  Press({NSEventTypeKeyDown, 0, 36, "\r", "\r"});
  Press({NSEventTypeKeyUp, 0, 36, "\r", "\r"});
  Press({NSEventTypeFlagsChanged, NSEventModifierFlagControl, 59});
  ExpectAllReceived();
  EXPECT_TRUE(recorder_.Take().empty());
  // Each event asked for a dismissal; the input source was not consulted.
  EXPECT_EQ(3u, CorrectionDismissRequests().size());
  EXPECT_EQ(copies, InputSourceCopiesMade());
  EXPECT_TRUE(CorrectionIndicatorState::Get()->IsShown());

  release = true;
  ASSERT_TRUE(WaitForGlobalQueue());
  EXPECT_EQ(1, completions.load());
  EXPECT_FALSE(CorrectionIndicatorState::Get()->IsShown());
  NSEvent* after = Press({NSEventTypeKeyDown, 0, 36, "\r", "\r"});
  ExpectAllReceived();
  EXPECT_EQ((std::vector<Call>{{after, false}}), recorder_.Take());
  EXPECT_EQ(3u, CorrectionDismissRequests().size());
}

TEST_F(KeyEventMonitorTest, StartInstallsOneMonitorOnce) {
  KeyEventMonitor monitor(recorder_.Callback());
  EXPECT_TRUE(InstalledEventMonitors().empty());
  monitor.Start();
  monitor.Start();
  auto installed = InstalledEventMonitors();
  ASSERT_EQ(1u, installed.size());
  EXPECT_EQ(0x1C00u, installed[0].mask);
  NSEvent* event = Press({NSEventTypeKeyDown, 0, 0, "a", "a"});
  ExpectAllReceived();
  EXPECT_EQ((std::vector<Call>{{event, false}}), recorder_.Take());

  monitor.Stop();
  ASSERT_TRUE(WaitForMainQueue());
  EXPECT_TRUE(InstalledEventMonitors().empty());
  // A stopped monitor is never installed again.
  monitor.Start();
  EXPECT_TRUE(InstalledEventMonitors().empty());
  EXPECT_EQ(1, recorder_.Holders());
}

TEST_F(KeyEventMonitorTest, StopBeforeStartDropsTheCallbackAtOnce) {
  KeyEventMonitor monitor(recorder_.Callback());
  EXPECT_EQ(2, recorder_.Holders());
  {
    // Nothing is posted: the stop needs no main thread.
    MainThreadPause pause;
    monitor.Stop();
    EXPECT_EQ(1, recorder_.Holders());
    monitor.Stop();
  }
  monitor.Start();
  EXPECT_TRUE(InstalledEventMonitors().empty());
}

TEST_F(KeyEventMonitorTest, EventsBeforeTheRemovalStillReachTheCallback) {
  const struct {
    const char* name;
    bool destroy;  // else Stop() and keep the monitor
  } kCases[] = {{"stopped", false}, {"destroyed", true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto monitor = std::make_unique<KeyEventMonitor>(recorder_.Callback());
    monitor->Start();
    NSEvent* event;
    {
      MainThreadPause pause;
      event = Press({NSEventTypeKeyDown, 0, 0, "a", "a"});
      if (c.destroy) {
        monitor.reset();
      } else {
        monitor->Stop();
      }
      // The removal waits on the main queue, behind the event.
      EXPECT_EQ(1u, InstalledEventMonitors().size());
      EXPECT_EQ(2, recorder_.Holders());
    }
    ExpectAllReceived();
    EXPECT_EQ((std::vector<Call>{{event, false}}), recorder_.Take());
    EXPECT_TRUE(InstalledEventMonitors().empty());
    EXPECT_EQ(1, recorder_.Holders());
    Press({NSEventTypeKeyDown, 0, 0, "a", "a"});
    ExpectAllReceived();
    EXPECT_TRUE(recorder_.Take().empty());
  }
}

TEST_F(KeyEventMonitorTest, AStopOnTheMainThreadRemovesAfterTheCurrentEvent) {
  std::unique_ptr<KeyEventMonitor> monitor;
  std::vector<Call> calls;
  monitor = std::make_unique<KeyEventMonitor>(
      [&](NSEvent* event, bool input_method_active) {
        calls.push_back({event, input_method_active});
        monitor->Stop();
        // Posted, not done: this monitor is still installed.
        EXPECT_EQ(1u, InstalledEventMonitors().size());
      });
  monitor->Start();
  NSEvent* first = Press({NSEventTypeKeyDown, 0, 0, "a", "a"});
  ExpectAllReceived();
  EXPECT_EQ((std::vector<Call>{{first, false}}), calls);
  // The removal was posted while the event's block ran.
  ASSERT_TRUE(WaitForMainQueue());
  EXPECT_TRUE(InstalledEventMonitors().empty());
}

TEST_F(KeyEventMonitorTest, AnEmptyCallbackPassesNothingOn) {
  KeyEventMonitor monitor{KeyEventMonitor::Callback()};
  monitor.Start();
  ASSERT_EQ(1u, InstalledEventMonitors().size());
  const uint64_t copies = InputSourceCopiesMade();
  Press({NSEventTypeKeyDown, 0, 36, "\r", "\r"});
  Press({NSEventTypeFlagsChanged, NSEventModifierFlagShift, 56});
  ExpectAllReceived();
  EXPECT_EQ(copies, InputSourceCopiesMade());
  monitor.Stop();
}

}  // namespace
