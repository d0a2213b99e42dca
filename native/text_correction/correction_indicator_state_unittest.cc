/*
 * Drives show_text_completion_menu and the CorrectionIndicatorState behind it while the platform
 * testing helpers record the requests and play the user. A show sets the record at once and puts
 * up the indicator from the main queue; ending the indicator runs the callback on a global-queue
 * thread, and the record is cleared after that. Tests therefore wait for the main queue before
 * they inspect requests or act as the user, and for the global queue before they check
 * completions. The state and the request logs outlive a single test, so the fixture checks and
 * clears them at both ends.
 */
#include "native/text_correction/correction_indicator_state.h"

#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "base/mutex.h"
#include "base/testing/wait_until.h"
#include "gtest/gtest.h"
#include "native/toolkit.h"
#include "platform/appkit/ns_window.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/testing/correction_indicator.h"
#include "platform/testing/global_queue.h"
#include "platform/testing/main_thread.h"
#include "platform/testing/windows.h"

using base_testing::WaitUntil;

namespace {

using platform_testing::AcceptCorrection;
using platform_testing::ClearCorrectionRequests;
using platform_testing::CorrectionDismissRequests;
using platform_testing::CorrectionShowRequests;
using platform_testing::DismissCorrectionByUser;
using platform_testing::IsCorrectionIndicatorUp;
using platform_testing::MainThreadRef;
using platform_testing::OnGlobalQueueThread;
using platform_testing::RunOnMainThread;
using platform_testing::WaitForGlobalQueue;
using platform_testing::WaitForMainQueue;

// What the text-completion callbacks of a test received.
class Completions {
 public:
  // A callback that records into this object, which must outlive it.
  TextCompletionCallback Callback() {
    // A null text is stored as "<null>" so that it can't pass for "", the result expected when
    // nothing was accepted.
    return [this](const char* text) {
      // The callback runs on a pool thread while the test reads from its own, so the recorded
      // values are touched under the mutex.
      MutexLock lock(&mutex_);
      texts_.push_back(text ? text : "<null>");
      // The flags start true and are combined with &=, so one call that breaks the condition
      // leaves the flag false whatever later calls find.
      on_pool_thread_ &= OnGlobalQueueThread();
      shown_during_call_ &= CorrectionIndicatorState::Get()->IsShown();
    };
  }
  std::vector<std::string> Texts() {
    // Returns a copy, which the test can compare after the lock is gone.
    MutexLock lock(&mutex_);
    return texts_;
  }
  // Also true when no callback has run, so it proves something only beside a check of Texts().
  bool AllOnPoolThreads() {
    MutexLock lock(&mutex_);
    return on_pool_thread_;
  }
  bool ShownDuringEveryCall() {
    MutexLock lock(&mutex_);
    return shown_during_call_;
  }

 private:
  Mutex mutex_;
  std::vector<std::string> texts_ GUARDED_BY(mutex_);
  bool on_pool_thread_ GUARDED_BY(mutex_) = true;
  bool shown_during_call_ GUARDED_BY(mutex_) = true;
};

// Turns the recorded array into C++ strings, so that one comparison covers content, order and
// count. The cast relies on the show function adding nothing but NSString objects.
std::vector<std::string> AlternativesOf(
    const platform_testing::CorrectionShowRequest& request) {
  std::vector<std::string> texts;
  for (NSUInteger i = 0; i < request.alternatives->count(); ++i) {
    texts.push_back(
        static_cast<NSString*>(request.alternatives->objectAtIndex(i))
            ->UTF8String());
  }
  return texts;
}

class CorrectionIndicatorTest : public testing::Test {
 protected:
  void SetUp() override {
    // A record left by an earlier test would make the IsShown() checks meaningless; a fatal
    // failure here keeps the test body from running.
    ASSERT_FALSE(CorrectionIndicatorState::Get()->IsShown());
    ClearCorrectionRequests();
  }
  void TearDown() override {
    // The order matters: a show still queued must come up before it can be dismissed, and the
    // dismissal's callback must end before the record is checked.
    ASSERT_TRUE(WaitForMainQueue());
    // The result is ignored because most tests have already ended their indicator.
    DismissCorrectionByUser();
    ASSERT_TRUE(WaitForGlobalQueue());
    EXPECT_FALSE(CorrectionIndicatorState::Get()->IsShown());
    ClearCorrectionRequests();
  }

  // Shows with no view and waits until the indicator is up.
  void ShowAndWait(const char* primary,
                   const char* const* alternatives,
                   int32_t count,
                   const TextCompletionCallback& callback) {
    show_text_completion_menu(nullptr, 0, 0, 10, 10, primary, alternatives,
                              count, callback);
    // Checked before the main queue is waited for: the record must be set by the time the call
    // returns, not when the indicator appears.
    EXPECT_TRUE(CorrectionIndicatorState::Get()->IsShown());
    ASSERT_TRUE(WaitForMainQueue());
  }

  // Takes the strings and arrays that the show function autoreleases on the test's thread.
  ScopedAutoreleasePool pool_;
  // A fixture member, so that it still exists when TearDown completes an indicator that a failed
  // assertion left up.
  Completions completions_;
};

TEST_F(CorrectionIndicatorTest, TheShowRequestCarriesTheTextsInOrder) {
  const char* const kAlternatives[] = {"the", "tea", "ten"};
  // C3 opens a two-byte UTF-8 sequence that 28 can't continue, so the third entry is malformed; C3
  // A9 is complete. With a count of 4, the null and the malformed entry drop out and two texts
  // remain.
  const char* const kWithBadOnes[] = {"the", nullptr, "\xC3\x28",
                                      "caf\xC3\xA9"};
  const struct {
    const char* name;
    const char* primary;
    const char* const* alternatives;
    int32_t count;
    std::string expected_primary;
    std::vector<std::string> expected_alternatives;
  } kCases[] = {
      {"three", "teh", kAlternatives, 3, "teh", {"the", "tea", "ten"}},
      {"first two", "teh", kAlternatives, 2, "teh", {"the", "tea"}},
      {"count 0", "teh", kAlternatives, 0, "teh", {}},
      {"negative count", "teh", kAlternatives, -1, "teh", {}},
      {"null array", "teh", nullptr, 2, "teh", {}},
      {"null and malformed alternatives",
       "teh",
       kWithBadOnes,
       4,
       "teh",
       {"the", "caf\xC3\xA9"}},
      {"null primary", nullptr, kAlternatives, 1, "", {"the"}},
      {"malformed primary", "\xFF", kAlternatives, 1, "", {"the"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Empties the log so that exactly one request per case can be required.
    ClearCorrectionRequests();
    ShowAndWait(c.primary, c.alternatives, c.count, completions_.Callback());
    auto requests = CorrectionShowRequests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(NSCorrectionIndicatorTypeDefault, requests[0].type);
    EXPECT_EQ(c.expected_primary, requests[0].primary->UTF8String());
    EXPECT_EQ(c.expected_alternatives, AlternativesOf(requests[0]));
    EXPECT_TRUE(requests[0].on_main_thread);
    ASSERT_TRUE(DismissCorrectionByUser());
    // The callback must have returned and the record been cleared before the next case shows its
    // indicator.
    ASSERT_TRUE(WaitForGlobalQueue());
  }
}

TEST_F(CorrectionIndicatorTest, TheCallbackGetsTheAcceptedTextOrAnEmptyOne) {
  // An accepted empty text and a dismissal both arrive as "", so a callback can't tell them apart.
  const struct {
    const char* name;
    const char* accept;  // null: the user dismisses
    std::string expected;
  } kCases[] = {
      {"accepted", "tea", "tea"},
      {"accepted, not ASCII", "caf\xC3\xA9", "caf\xC3\xA9"},
      {"accepted empty", "", ""},
      {"dismissed", nullptr, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new recorder per case lets the comparison with a one-element vector prove that the
    // callback ran exactly once.
    Completions completions;
    ShowAndWait("teh", nullptr, 0, completions.Callback());
    ASSERT_TRUE(c.accept ? AcceptCorrection(c.accept)
                         : DismissCorrectionByUser());
    ASSERT_TRUE(WaitForGlobalQueue());
    EXPECT_EQ(std::vector<std::string>{c.expected}, completions.Texts());
    EXPECT_TRUE(completions.AllOnPoolThreads());
    EXPECT_FALSE(CorrectionIndicatorState::Get()->IsShown());
  }
}

TEST_F(CorrectionIndicatorTest, StillShownWhileTheCallbackRuns) {
  // Two flags form a handshake: in_callback tells the test that the callback has begun, and
  // release lets it return. Between them the record can be observed during the call.
  std::atomic<bool> in_callback{false};
  std::atomic<bool> release{false};
  ShowAndWait("teh", nullptr, 0, [&](const char*) {
    in_callback = true;
    WaitUntil([&release] { return release.load(); });
  });
  ASSERT_TRUE(AcceptCorrection("the"));
  ASSERT_TRUE(WaitUntil([&in_callback] { return in_callback.load(); }));
  EXPECT_TRUE(CorrectionIndicatorState::Get()->IsShown());
  release = true;
  ASSERT_TRUE(WaitForGlobalQueue());
  EXPECT_FALSE(CorrectionIndicatorState::Get()->IsShown());
}

TEST_F(CorrectionIndicatorTest, TheRectangleGoesToAppKitInTheViewsCoordinates) {
  platform_testing::ScopedWindowCloser closer;
  MainThreadRef<NSWindow*> window =
      platform_testing::NewWindow(NSMakeRect(100, 200, 400, 300));
  // alloc hands over an owned reference, which kAssume takes without another retain.
  MainThreadRef<NSView*> in_window(NSObject::alloc<NSView>(),
                                   OwnershipPolicy::kAssume);
  MainThreadRef<NSView*> alone(NSObject::alloc<NSView>(),
                               OwnershipPolicy::kAssume);
  RunOnMainThread([&] {
    in_window->initWithFrame(NSMakeRect(10, 20, 50, 50));
    window->contentView()->addSubview(in_window.get());
    alone->initWithFrame(NSMakeRect(5, 7, 50, 50));
  });
  // The expected origin comes from subtracting the window's origin (100, 200) and then the view's
  // (10, 20): 150 - 100 - 10 = 40 and 260 - 200 - 20 = 40. The size stays 30 by 10, since only the
  // origin moves. For the view in no window, 0 minus its origin (5, 7) gives (-5, -7).
  const struct {
    const char* name;
    NSView* view;
    NSRect expected;
  } kCases[] = {
      // Screen (150, 260) is (50, 60) in the window, (40, 40) in the view.
      {"view in a window", in_window.get(), NSMakeRect(40, 40, 30, 10)},
      // No window: the zero rectangle, converted into the view's
      // coordinates.
      {"view in no window", alone.get(), NSMakeRect(-5, -7, 0, 0)},
      {"no view", nullptr, NSMakeRect(0, 0, 0, 0)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ClearCorrectionRequests();
    show_text_completion_menu(c.view, 150, 260, 30, 10, "teh", nullptr, 0,
                              completions_.Callback());
    ASSERT_TRUE(WaitForMainQueue());
    auto requests = CorrectionShowRequests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(c.expected, requests[0].rect);
    EXPECT_EQ(c.view, requests[0].view);
    ASSERT_TRUE(DismissCorrectionByUser());
    ASSERT_TRUE(WaitForGlobalQueue());
  }
}

TEST_F(CorrectionIndicatorTest,
       DismissAsksForTheRecordedViewAndKeepsTheRecord) {
  MainThreadRef<NSView*> view(NSObject::alloc<NSView>(),
                              OwnershipPolicy::kAssume);
  // Holding the callback back keeps the record in place after the indicator has gone, so the two
  // can be checked separately.
  std::atomic<bool> release{false};
  show_text_completion_menu(view.get(), 0, 0, 1, 1, "teh", nullptr, 0,
                            [&release](const char*) {
                              WaitUntil([&release] { return release.load(); });
                            });
  // The indicator must be up before Dismiss runs, or there would be nothing to take down.
  ASSERT_TRUE(WaitForMainQueue());
  RunOnMainThread([] { CorrectionIndicatorState::Get()->Dismiss(); });
  // The spell checker took the indicator down; the record stays until the
  // callback has returned.
  EXPECT_FALSE(IsCorrectionIndicatorUp());
  EXPECT_TRUE(CorrectionIndicatorState::Get()->IsShown());
  auto dismissals = CorrectionDismissRequests();
  ASSERT_EQ(1u, dismissals.size());
  EXPECT_EQ(view.get(), dismissals[0].view);
  EXPECT_TRUE(dismissals[0].on_main_thread);
  release = true;
  ASSERT_TRUE(WaitForGlobalQueue());
  EXPECT_FALSE(CorrectionIndicatorState::Get()->IsShown());
  // Cleared: a later dismissal names no view.
  RunOnMainThread([] { CorrectionIndicatorState::Get()->Dismiss(); });
  // The log was not cleared in between, so the second request is at index 1.
  dismissals = CorrectionDismissRequests();
  ASSERT_EQ(2u, dismissals.size());
  EXPECT_EQ(nullptr, dismissals[1].view);
}

TEST_F(CorrectionIndicatorTest, TwoShowsBeforeTheFirstCompletion) {
  MainThreadRef<NSView*> first(NSObject::alloc<NSView>(),
                               OwnershipPolicy::kAssume);
  MainThreadRef<NSView*> second(NSObject::alloc<NSView>(),
                                OwnershipPolicy::kAssume);
  std::atomic<bool> release_first{false};
  // A counter rather than a flag, so that the last check can also catch a repeated call.
  std::atomic<int> first_calls{0};
  Completions second_completions;
  show_text_completion_menu(first.get(), 0, 0, 1, 1, "one", nullptr, 0,
                            [&](const char*) {
                              ++first_calls;
                              WaitUntil([&] { return release_first.load(); });
                            });
  show_text_completion_menu(second.get(), 0, 0, 1, 1, "two", nullptr, 0,
                            second_completions.Callback());
  // The second indicator replaced the first, whose completion now waits in
  // its callback; the record names the second view.
  ASSERT_TRUE(WaitForMainQueue());
  // Nobody accepted or dismissed the first indicator: being replaced is enough to complete it.
  ASSERT_TRUE(WaitUntil([&] { return first_calls.load() == 1; }));
  NSView* up = nullptr;
  ASSERT_TRUE(IsCorrectionIndicatorUp(&up));
  EXPECT_EQ(second.get(), up);
  RunOnMainThread([] { CorrectionIndicatorState::Get()->Dismiss(); });
  // Exactly one request: replacing the first indicator did not log a dismissal of its own.
  ASSERT_EQ(1u, CorrectionDismissRequests().size());
  EXPECT_EQ(second.get(), CorrectionDismissRequests()[0].view);
  // The first completion to finish clears both fields.
  release_first = true;
  ASSERT_TRUE(WaitForGlobalQueue());
  EXPECT_FALSE(CorrectionIndicatorState::Get()->IsShown());
  // Dismiss ended the second indicator with no text accepted, hence one "".
  EXPECT_EQ(std::vector<std::string>{""}, second_completions.Texts());
  EXPECT_EQ(1, first_calls.load());
}

TEST_F(CorrectionIndicatorTest, TheCallerMayFreeItsTextsAndCallbackAtOnce) {
  char* primary = strdup("teh");
  char* alternative = strdup("the");
  const char** alternatives = static_cast<const char**>(malloc(sizeof(char*)));
  alternatives[0] = alternative;
  // Held on the heap so that the function object itself can be destroyed before the completion; it
  // is passed by reference, so only a copy can survive that.
  auto callback =
      std::make_unique<TextCompletionCallback>(completions_.Callback());
  show_text_completion_menu(nullptr, 0, 0, 1, 1, primary, alternatives, 1,
                            *callback);
  // Scribbled over before freeing, so that a late read shows.
  memset(primary, 'x', 3);
  // Three bytes cover the letters and leave the terminating NUL, so a stale read would show "xxx"
  // instead of "the".
  memset(alternative, 'x', 3);
  free(primary);
  free(alternative);
  free(alternatives);
  callback.reset();
  // Waiting comes after the frees, so the posted show may run when the originals no longer exist.
  ASSERT_TRUE(WaitForMainQueue());
  auto requests = CorrectionShowRequests();
  ASSERT_EQ(1u, requests.size());
  EXPECT_STREQ("teh", requests[0].primary->UTF8String());
  EXPECT_EQ(std::vector<std::string>{"the"}, AlternativesOf(requests[0]));
  // Accepting now exercises the copied callback, long after the caller's own was destroyed.
  ASSERT_TRUE(AcceptCorrection("the"));
  ASSERT_TRUE(WaitForGlobalQueue());
  EXPECT_EQ(std::vector<std::string>{"the"}, completions_.Texts());
}

TEST_F(CorrectionIndicatorTest, AnEmptyCallbackIsNeverCalled) {
  // Calling an empty std::function throws std::bad_function_call, so completion has to skip the
  // call and still clear the record, which the last check confirms.
  ShowAndWait("teh", nullptr, 0, TextCompletionCallback());
  ASSERT_TRUE(AcceptCorrection("the"));
  ASSERT_TRUE(WaitForGlobalQueue());
  EXPECT_FALSE(CorrectionIndicatorState::Get()->IsShown());
}

}  // namespace
