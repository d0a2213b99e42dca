/*
 * Checks key events and local monitors end to end: events are posted to the main thread, passed
 * through the monitors there and then recorded by the application. The test thread waits for the
 * main queue or for a received count before it reads what the handlers wrote. Handlers capture
 * test locals by reference, so a test must not return while an event of its own is still to be
 * delivered. Monitors and the record are shared by the process, so the fixture requires that none
 * are installed, empties the record first and removes leftover monitors at the end.
 */
#include "platform/appkit/ns_event.h"

#include <atomic>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/dispatch/dispatch.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/testing/key_presses.h"
#include "platform/testing/main_thread.h"

namespace {

using platform_testing::CallEventMonitor;
using platform_testing::InstalledEventMonitors;
using platform_testing::KeyEventFields;
using platform_testing::KeyEventMisuses;
using platform_testing::NewKeyEvent;
using platform_testing::PostKeyEvent;
using platform_testing::ReceivedKeyEventCount;
using platform_testing::TakeReceivedKeyEvents;
using platform_testing::WaitForMainQueue;
using platform_testing::WaitForReceivedKeyEvents;

class NSEventTest : public testing::Test {
 protected:
  void SetUp() override {
    // Lets main-queue work left by an earlier test finish before the state is inspected and
    // cleared.
    ASSERT_TRUE(WaitForMainQueue());
    ASSERT_TRUE(InstalledEventMonitors().empty());
    // Empties the record but not the running count, which is why tests compare counts with a
    // `before` value.
    TakeReceivedKeyEvents();
  }
  void TearDown() override {
    // The list is a copy, so removing monitors while walking it does not disturb the loop.
    for (const auto& installed : InstalledEventMonitors()) {
      NSEvent::removeMonitor(installed.monitor);
    }
  }

  ScopedAutoreleasePool pool_;
};

TEST_F(NSEventTest, KeyEventsKeepTheirFields) {
  ScopedTypeRef<NSEvent*> down = NewKeyEvent(
      {NSEventTypeKeyDown, NSEventModifierFlagShift, 0, "A", "a", true});
  ASSERT_TRUE(down);
  EXPECT_EQ(NSEventTypeKeyDown, down->type());
  EXPECT_EQ(NSEventModifierFlagShift, down->modifierFlags());
  EXPECT_EQ(0, down->keyCode());
  EXPECT_STREQ("A", down->characters()->UTF8String());
  EXPECT_STREQ("a", down->charactersIgnoringModifiers()->UTF8String());
  EXPECT_TRUE(down->isARepeat());

  // 0xFFFF is the largest 16-bit key code, so a narrower or signed field would show up here.
  ScopedTypeRef<NSEvent*> up = NewKeyEvent({NSEventTypeKeyUp, 0, 0xFFFF});
  EXPECT_EQ(0xFFFF, up->keyCode());
  EXPECT_FALSE(up->isARepeat());
}

TEST_F(NSEventTest, AskingAModifierChangeForTextsOrRepeatIsAMisuse) {
  // The texts and repeat flag are given on purpose: the event is still made, but without them.
  ScopedTypeRef<NSEvent*> flags = NewKeyEvent(
      {NSEventTypeFlagsChanged, NSEventModifierFlagShift, 56, "x", "x", true});
  const size_t before = KeyEventMisuses();
  EXPECT_EQ(NSEventTypeFlagsChanged, flags->type());
  EXPECT_EQ(56, flags->keyCode());
  EXPECT_EQ(NSEventModifierFlagShift, flags->modifierFlags());
  // Type, key code and modifiers may be asked of a modifier change, so the counter has not moved
  // yet.
  EXPECT_EQ(before, KeyEventMisuses());
  EXPECT_EQ(nullptr, flags->characters());
  EXPECT_EQ(nullptr, flags->charactersIgnoringModifiers());
  EXPECT_FALSE(flags->isARepeat());
  EXPECT_EQ(before + 3, KeyEventMisuses());
}

TEST_F(NSEventTest, OnlyKeyEventTypesWithTextsAreMade) {
  // The cast makes a type outside the enum, which the factory's default case refuses.
  EXPECT_EQ(nullptr, NSEvent::keyEventWithType(static_cast<NSEventType>(1), 0,
                                               nullptr, nullptr, false, 0));
  EXPECT_EQ(nullptr, NSEvent::keyEventWithType(NSEventTypeKeyDown, 0, nullptr,
                                               nullptr, false, 0));
}

TEST_F(NSEventTest, MonitorsSeeMatchingEventsInInstallationOrder) {
  // Written on the main thread only.
  std::vector<std::string> calls;
  auto recorder = [&calls](const char* name) {
    // Copies the `name` pointer, which lasts the whole test because the callers pass string
    // literals; `calls` is shared by reference.
    return [&calls, name](NSEvent* event) {
      EXPECT_EQ(1, pthread_main_np());
      calls.push_back(std::string(name) + ":" +
                      std::to_string(static_cast<int>(event->type())));
      return event;
    };
  };
  NSObject* downs = NSEvent::addLocalMonitorForEventsMatchingMask(
      NSEventMaskKeyDown, recorder("downs"));
  NSObject* all = NSEvent::addLocalMonitorForEventsMatchingMask(
      NSEventMaskKeyDown | NSEventMaskKeyUp | NSEventMaskFlagsChanged,
      recorder("all"));
  ASSERT_NE(nullptr, downs);
  ASSERT_NE(nullptr, all);
  auto installed = InstalledEventMonitors();
  ASSERT_EQ(2u, installed.size());
  EXPECT_EQ(downs, installed[0].monitor);
  EXPECT_EQ(NSEventMaskKeyDown, installed[0].mask);
  EXPECT_EQ(all, installed[1].monitor);

  ScopedTypeRef<NSEvent*> down = NewKeyEvent({NSEventTypeKeyDown});
  ScopedTypeRef<NSEvent*> flags = NewKeyEvent({NSEventTypeFlagsChanged});
  PostKeyEvent(down.get());
  PostKeyEvent(flags.get());
  ASSERT_TRUE(WaitForMainQueue());
  // Key down (10) matches both masks and goes through them in order; the modifier change (12)
  // matches only the second.
  EXPECT_EQ((std::vector<std::string>{"downs:10", "all:10", "all:12"}), calls);
  auto received = TakeReceivedKeyEvents();
  ASSERT_EQ(2u, received.size());
  EXPECT_EQ(down.get(), received[0].get());
  EXPECT_EQ(flags.get(), received[1].get());
}

TEST_F(NSEventTest, AHandlerCanReplaceOrConsumeTheEvent) {
  ScopedTypeRef<NSEvent*> replacement = NewKeyEvent({NSEventTypeKeyDown, 0, 7});
  std::atomic<int> later_calls{0};
  // Swaps a key down for `replacement` and consumes a key up, ahead of the monitor installed next.
  NSEvent::addLocalMonitorForEventsMatchingMask(
      NSEventMaskKeyDown | NSEventMaskKeyUp,
      [&replacement](NSEvent* event) -> NSEvent* {
        return event->type() == NSEventTypeKeyDown ? replacement.get()
                                                   : nullptr;
      });
  NSEvent::addLocalMonitorForEventsMatchingMask(NSEventMaskKeyUp,
                                                [&later_calls](NSEvent* event) {
                                                  ++later_calls;
                                                  return event;
                                                });
  const uint64_t before = ReceivedKeyEventCount();
  // The holder is a temporary that dies at the end of this statement, so the test relies on
  // PostKeyEvent keeping the event until it is delivered.
  PostKeyEvent(NewKeyEvent({NSEventTypeKeyDown, 0, 1}).get());
  PostKeyEvent(NewKeyEvent({NSEventTypeKeyUp, 0, 1}).get());
  ASSERT_TRUE(WaitForMainQueue());
  // The consumed key up reached neither the later monitor nor the
  // application.
  EXPECT_EQ(0, later_calls.load());
  // Two events were posted; only the replacement for the key down arrives, so the count rises by
  // one.
  EXPECT_EQ(before + 1, ReceivedKeyEventCount());
  auto received = TakeReceivedKeyEvents();
  ASSERT_EQ(1u, received.size());
  EXPECT_EQ(replacement.get(), received[0].get());
}

TEST_F(NSEventTest, RemovingAMonitorDestroysItsHandlerAndStopsItsCalls) {
  auto held = std::make_shared<int>(0);
  NSObject* monitor = NSEvent::addLocalMonitorForEventsMatchingMask(
      NSEventMaskKeyDown, [held](NSEvent* event) {
        ++*held;
        return event;
      });
  ScopedTypeRef<NSEvent*> down = NewKeyEvent({NSEventTypeKeyDown});
  PostKeyEvent(down.get());
  ASSERT_TRUE(WaitForMainQueue());
  EXPECT_EQ(1, *held);
  // One reference is the test's and one sits in the installed handler's capture.
  EXPECT_EQ(2, held.use_count());
  // A reference of the caller's keeps the monitor object, not the handler.
  monitor->retain();
  NSEvent::removeMonitor(monitor);
  // Back to the test's own reference: the handler is gone although the monitor object is still
  // retained.
  EXPECT_EQ(1, held.use_count());
  EXPECT_TRUE(InstalledEventMonitors().empty());
  // The monitor is no longer in the list, so there is no handler to call and the answer is nil.
  EXPECT_EQ(nullptr, CallEventMonitor(monitor, down.get()));
  PostKeyEvent(down.get());
  ASSERT_TRUE(WaitForMainQueue());
  EXPECT_EQ(1, *held);
  // A second removal does nothing.
  NSEvent::removeMonitor(monitor);
  monitor->release();
}

TEST_F(NSEventTest, AMonitorRemovedByAnEarlierHandlerIsSkipped) {
  std::atomic<int> second_calls{0};
  // Captured by reference because the first handler is installed before the second monitor exists.
  NSObject* second = nullptr;
  NSEvent::addLocalMonitorForEventsMatchingMask(
      NSEventMaskKeyDown, [&second](NSEvent* event) {
        NSEvent::removeMonitor(second);
        return event;
      });
  second = NSEvent::addLocalMonitorForEventsMatchingMask(
      NSEventMaskKeyDown, [&second_calls](NSEvent* event) {
        ++second_calls;
        return event;
      });
  const uint64_t before = ReceivedKeyEventCount();
  PostKeyEvent(NewKeyEvent({NSEventTypeKeyDown}).get());
  ASSERT_TRUE(WaitForReceivedKeyEvents(before + 1));
  // Both monitors matched when the pass began; the second is left out by the check just before its
  // call.
  EXPECT_EQ(0, second_calls.load());
  EXPECT_EQ(1u, InstalledEventMonitors().size());
}

TEST_F(NSEventTest, AHandlerRemovingItselfFinishesItsCall) {
  NSObject* monitor = nullptr;
  std::atomic<int> finished{0};
  monitor = NSEvent::addLocalMonitorForEventsMatchingMask(
      NSEventMaskKeyDown, [&monitor, &finished](NSEvent* event) {
        NSEvent::removeMonitor(monitor);
        // Touches a capture after the removal, which works only while the pass still holds the
        // handler.
        ++finished;
        return event;
      });
  PostKeyEvent(NewKeyEvent({NSEventTypeKeyDown}).get());
  PostKeyEvent(NewKeyEvent({NSEventTypeKeyDown}).get());
  ASSERT_TRUE(WaitForMainQueue());
  // The second event finds no monitor, so the count stays at 1.
  EXPECT_EQ(1, finished.load());
}

TEST_F(NSEventTest, NoMonitorForAnEmptyHandlerOrMask) {
  EXPECT_EQ(nullptr, NSEvent::addLocalMonitorForEventsMatchingMask(
                         NSEventMaskKeyDown, nullptr));
  // Bit 1 belongs to no key-event type, so a usable handler alone is not enough.
  EXPECT_EQ(nullptr, NSEvent::addLocalMonitorForEventsMatchingMask(
                         1ull << 1, [](NSEvent* event) { return event; }));
  EXPECT_TRUE(InstalledEventMonitors().empty());
}

}  // namespace
