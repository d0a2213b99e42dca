/*
 * Checks the display queries against screen lists that the tests make up. A ScopedScreens object
 * puts a list and the index of its main screen in place, and the queries then read it through
 * NSScreen, so it has to be alive while a query runs. The window tests place windows by
 * coordinates, which decides the screen each one reports. Most checks are rows of a table, with
 * SCOPED_TRACE naming the row that fails.
 */
#include <stdint.h>

#include <optional>
#include <vector>

#include "gtest/gtest.h"
#include "native/toolkit.h"
#include "platform/appkit/ns_view.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/testing/main_thread.h"
#include "platform/testing/screens.h"
#include "platform/testing/windows.h"

namespace {

using platform_testing::MainThreadRef;
using platform_testing::NewWindow;
using platform_testing::ScopedScreens;
using platform_testing::ScreenDescription;

// Three screens side by side; the main one is the middle one.
const std::vector<ScreenDescription> kScreens = {
    {10, NSMakeRect(0, 0, 1000, 800), 1.0},
    {20, NSMakeRect(1000, 0, 1000, 800), 2.0},
    {30, NSMakeRect(2000, 0, 1000, 800), 3.0},
};
// Picks the screen with id 20 and scale 2.0. As it is not the first in the list, a query that
// simply took the first screen would give 10 and fail.
constexpr size_t kMainIndex = 1;

class DisplayFunctionsTest : public testing::Test {
 private:
  // As a fixture member it outlives the locals of the test body, so autoreleased objects stay
  // valid until those locals are gone.
  ScopedAutoreleasePool pool_;
};

TEST_F(DisplayFunctionsTest, PrimaryDisplayIsTheMainScreensNumber) {
  struct Case {
    const char* name;
    std::vector<ScreenDescription> screens;
    size_t main_index;
    uint32_t expected;
  } cases[] = {
      {"id 1", {{1, NSMakeRect(0, 0, 10, 10), 1.0}}, 0, 1},
      {"the largest id",
       {{4294967295u, NSMakeRect(0, 0, 10, 10), 1.0}},
       0,
       4294967295u},
      {"the main of three", kScreens, kMainIndex, 20},
      {"a main screen without a number",
       {{std::nullopt, NSMakeRect(0, 0, 10, 10), 1.0}},
       0,
       0},
      {"no screen", {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew in each pass, so one row's screens are gone before the next row's are set up.
    ScopedScreens screens(c.screens, c.main_index);
    EXPECT_EQ(c.expected, get_primary_display_id());
  }
}

TEST_F(DisplayFunctionsTest, AViewsDisplayIsItsWindowsScreenElseTheMain) {
  ScopedScreens screens(kScreens, kMainIndex);
  // x = 2100 lies within the third screen, which spans 2000 to 3000, so id 30 is expected. The
  // window at 9000 touches none of the three and falls back to the main screen's 20.
  MainThreadRef<NSWindow*> on_third = NewWindow(NSMakeRect(2100, 100, 50, 50));
  MainThreadRef<NSWindow*> off_screen =
      NewWindow(NSMakeRect(9000, 9000, 50, 50));
  // alloc already hands over one reference; kAssume takes it over instead of adding a second that
  // nobody would release.
  MainThreadRef<NSView*> outside(NSObject::alloc<NSView>(),
                                 OwnershipPolicy::kAssume);
  MainThreadRef<NSView*> nested(NSObject::alloc<NSView>(),
                                OwnershipPolicy::kAssume);
  // The nested view is not a content view itself, so its row shows that a view deeper in the tree
  // finds its window too.
  platform_testing::RunOnMainThread(
      [&] { on_third->contentView()->addSubview(nested.get()); });
  struct Case {
    const char* name;
    NSView* view;
    uint32_t expected;
  } cases[] = {
      {"null view", nullptr, 20},
      {"a view outside any window", outside.get(), 20},
      {"a window off every screen", off_screen->contentView(), 20},
      {"a content view", on_third->contentView(), 30},
      {"a view inside a window", nested.get(), 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, get_display_id_for_window(c.view));
  }
}

// No ScopedScreens is set up here, so the window has no screen and the main screen is null as
// well; both calls end at DisplayIdOf(nullptr).
TEST_F(DisplayFunctionsTest, NoScreenGivesZeroForAView) {
  MainThreadRef<NSWindow*> window = NewWindow(NSMakeRect(0, 0, 50, 50));
  EXPECT_EQ(0u, get_display_id_for_window(window->contentView()));
  EXPECT_EQ(0u, get_display_id_for_window(nullptr));
}

TEST_F(DisplayFunctionsTest, ScaleFactorOfTheFirstScreenWithTheId) {
  // Two screens share id 7: the first in order gives the factor.
  ScopedScreens screens({{5, NSMakeRect(0, 0, 10, 10), 1.5},
                         {7, NSMakeRect(10, 0, 10, 10), 2.0},
                         {7, NSMakeRect(20, 0, 10, 10), 3.0},
                         {std::nullopt, NSMakeRect(30, 0, 10, 10), 4.0}},
                        /*main_index=*/0);
  struct Case {
    const char* name;
    uint32_t display_id;
    double expected;
  } cases[] = {
      {"the main screen's id", 5, 1.5},
      {"the first of two", 7, 2.0},
      {"an id that no screen has", 8, 1.5},
      {"the largest id", 4294967295u, 1.5},
      // A screen without a number counts as display 0.
      {"id 0", 0, 4.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Exact comparison is sound because the factors are passed through without arithmetic. Id 8
    // runs through the whole list and ends at the main screen's 1.5, while id 0 stops at the
    // fourth screen and gives 4.0.
    EXPECT_EQ(c.expected, get_scale_factor_for_display(c.display_id));
  }
}

TEST_F(DisplayFunctionsTest, NoScreenGivesNoScaleFactor) {
  EXPECT_EQ(0.0, get_scale_factor_for_display(0));
  EXPECT_EQ(0.0, get_scale_factor_for_display(1));
}

}  // namespace
