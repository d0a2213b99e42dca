/*
 * Tests the shared spell checker's correction indicator: what it records of each request, and
 * when, with what and on which thread a completion handler runs. The fixture shows indicators from
 * the main thread with a handler that appends to completions_; tests end them by the user's
 * answer, a dismissal or a second show, and compare that list. The spell checker is one instance
 * shared by the tests, so its state is emptied around each of them.
 */
#include "platform/appkit/ns_spell_checker.h"

#include <atomic>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/dispatch/dispatch.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/testing/correction_indicator.h"
#include "platform/testing/main_thread.h"

namespace {

using platform_testing::AcceptCorrection;
using platform_testing::ClearCorrectionRequests;
using platform_testing::CorrectionDismissRequests;
using platform_testing::CorrectionShowRequests;
using platform_testing::DismissCorrectionByUser;
using platform_testing::IsCorrectionIndicatorUp;
using platform_testing::RunOnMainThread;

// One completion: the text (or "<nil>") and whether it came on the main
// thread.
struct Completion {
  std::string text;
  bool on_main_thread;
  // Lets EXPECT_EQ compare whole vectors, which checks the number, order, text and thread of the
  // completions at once.
  bool operator==(const Completion&) const = default;
};

class NSSpellCheckerTest : public testing::Test {
 protected:
  void SetUp() override {
    // An indicator left up by another test would be completed by this test's first show, through a
    // handler bound to a fixture that is gone. A failure here keeps the test body from running.
    ASSERT_FALSE(IsCorrectionIndicatorUp());
    ClearCorrectionRequests();
  }
  void TearDown() override {
    // The handler captures this fixture, so an indicator that a test leaves up must end while
    // completions_ still exists. With none up this does nothing.
    DismissCorrectionByUser();
    ClearCorrectionRequests();
  }

  // Shows an indicator from the main thread, as AppKit wants, whose
  // completions land in completions_.
  void ShowOnMainThread(const char* primary,
                        std::vector<const char*> alternatives,
                        NSRect rect,
                        NSView* view) {
    // The block borrows the parameters by reference, and callers read the results straight after,
    // so this relies on RunOnMainThread returning only once the block has run.
    RunOnMainThread([&] {
      NSMutableArray* array =
          NSMutableArray::arrayWithCapacity(alternatives.size());
      for (const char* alternative : alternatives) {
        array->addObject(NSString::stringWithUTF8String(alternative));
      }
      NSSpellChecker::sharedSpellChecker()->showCorrectionIndicatorOfType(
          NSCorrectionIndicatorTypeDefault,
          NSString::stringWithUTF8String(primary), array, rect, view,
          [this](NSString* accepted) {
            // Completions run on one thread at a time in these tests.
            completions_.push_back({accepted ? accepted->UTF8String() : "<nil>",
                                    pthread_main_np() == 1});
          });
    });
  }

  std::vector<Completion> completions_;
};

TEST_F(NSSpellCheckerTest, RecordsEachShowRequest) {
  ShowOnMainThread("teh", {"the", "tea"}, NSMakeRect(1, 2, 3, 4), nullptr);
  auto requests = CorrectionShowRequests();
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ(NSCorrectionIndicatorTypeDefault, requests[0].type);
  EXPECT_STREQ("teh", requests[0].primary->UTF8String());
  // Asserted, as index 1 below exists only with two alternatives.
  ASSERT_EQ(2u, requests[0].alternatives->count());
  EXPECT_STREQ(
      "tea", static_cast<NSString*>(requests[0].alternatives->objectAtIndex(1))
                 ->UTF8String());
  EXPECT_EQ(NSMakeRect(1, 2, 3, 4), requests[0].rect);
  EXPECT_EQ(nullptr, requests[0].view);
  EXPECT_TRUE(requests[0].on_main_thread);
  EXPECT_TRUE(IsCorrectionIndicatorUp());
  EXPECT_TRUE(completions_.empty());
}

TEST_F(NSSpellCheckerTest, TheUsersAnswerCompletesOnTheMainThread) {
  const struct {
    const char* name;
    bool accept;
    Completion expected;
  } kCases[] = {
      {"accept", true, {"tea", true}},
      {"dismiss", false, {"<nil>", true}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture; without this the second comparison would also see the first
    // case's completion.
    completions_.clear();
    ShowOnMainThread("teh", {"the"}, NSMakeRect(0, 0, 1, 1), nullptr);
    // "tea" is not among the alternatives offered here, so the handler must get the accepted text
    // as given, not one looked up in the list.
    EXPECT_TRUE(c.accept ? AcceptCorrection("tea") : DismissCorrectionByUser());
    EXPECT_EQ(std::vector<Completion>{c.expected}, completions_);
    EXPECT_FALSE(IsCorrectionIndicatorUp());
    // Nothing is up any more: the answer reaches nobody.
    EXPECT_FALSE(AcceptCorrection("late"));
    EXPECT_EQ(1u, completions_.size());
  }
}

TEST_F(NSSpellCheckerTest, DismissingThroughTheSpellCheckerCompletesWithNil) {
  // The spell checker does not retain the view, so the test keeps the reference from alloc until
  // its end and gives it back on the main thread, where views must be deallocated.
  NSView* view = NSObject::alloc<NSView>();
  ShowOnMainThread("teh", {}, NSMakeRect(0, 0, 1, 1), view);
  NSView* up = nullptr;
  ASSERT_TRUE(IsCorrectionIndicatorUp(&up));
  EXPECT_EQ(view, up);
  // nil is matched like any other view and is no wildcard, so the indicator in `view` stays up.
  RunOnMainThread([] {
    // Another view has no indicator: nothing happens.
    NSSpellChecker::sharedSpellChecker()->dismissCorrectionIndicatorForView(
        nullptr);
  });
  EXPECT_TRUE(completions_.empty());
  RunOnMainThread([view] {
    NSSpellChecker::sharedSpellChecker()->dismissCorrectionIndicatorForView(
        view);
  });
  EXPECT_EQ((std::vector<Completion>{{"<nil>", true}}), completions_);
  EXPECT_FALSE(IsCorrectionIndicatorUp());
  auto dismissals = CorrectionDismissRequests();
  // The request that matched no indicator is recorded too.
  ASSERT_EQ(2u, dismissals.size());
  EXPECT_EQ(nullptr, dismissals[0].view);
  EXPECT_EQ(view, dismissals[1].view);
  EXPECT_TRUE(dismissals[1].on_main_thread);
  platform_testing::ReleaseOnMainThread(view);
}

TEST_F(NSSpellCheckerTest, ASecondShowDismissesTheFirstIndicator) {
  ShowOnMainThread("one", {}, NSMakeRect(0, 0, 1, 1), nullptr);
  ShowOnMainThread("two", {}, NSMakeRect(0, 0, 1, 1), nullptr);
  // Two shows give one completion: nil for the first indicator, while the second still waits for
  // its answer.
  EXPECT_EQ((std::vector<Completion>{{"<nil>", true}}), completions_);
  ASSERT_TRUE(AcceptCorrection("two"));
  EXPECT_EQ((std::vector<Completion>{{"<nil>", true}, {"two", true}}),
            completions_);
  // Ending an indicator leaves the record of its show request in place.
  EXPECT_EQ(2u, CorrectionShowRequests().size());
}

TEST_F(NSSpellCheckerTest, RecordsARequestFromAnotherThread) {
  // The string and the array are autoreleased on the test's own thread, not inside a main-thread
  // block as in the other tests, so that thread needs a pool.
  ScopedAutoreleasePool pool;
  NSSpellChecker::sharedSpellChecker()->showCorrectionIndicatorOfType(
      NSCorrectionIndicatorTypeGuesses, NSString::stringWithUTF8String("x"),
      NSMutableArray::arrayWithCapacity(0), NSMakeRect(0, 0, 0, 0), nullptr,
      nullptr);
  auto requests = CorrectionShowRequests();
  ASSERT_EQ(1u, requests.size());
  EXPECT_FALSE(requests[0].on_main_thread);
  EXPECT_EQ(NSCorrectionIndicatorTypeGuesses, requests[0].type);
}

}  // namespace
