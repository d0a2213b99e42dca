/*
 * Sets desktops through ScopedScreens and checks what NSScreen reports: order, values, the main
 * screen, and the lifetime of screens across a change. When a ScopedScreens ends, the desktop has
 * no screen again, which several tests rely on. The last test reads from a second thread while the
 * desktop is replaced over and over.
 */
#include "platform/appkit/ns_screen.h"

#include <stdint.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/foundation/ns_number.h"
#include "platform/foundation/ns_string.h"
#include "platform/testing/screens.h"

namespace {

using platform_testing::ScopedScreens;
using platform_testing::ScreenDescription;

// The pointer stays valid after the call because the autoreleased array holds the screen until the
// fixture's pool drains.
NSScreen* ScreenAt(NSUInteger index) {
  return static_cast<NSScreen*>(NSScreen::screens()->objectAtIndex(index));
}

// The "NSScreenNumber" entry, if any.
std::optional<uint32_t> ScreenNumber(const NSScreen* screen) {
  auto* number =
      static_cast<NSNumber*>(screen->deviceDescription()->objectForKey(
          NSString::stringWithUTF8String("NSScreenNumber")));
  if (!number) {
    return std::nullopt;
  }
  return number->unsignedIntValue();
}

class NSScreenTest : public testing::Test {
 private:
  ScopedAutoreleasePool pool_;
};

// Needs a desktop that no ScopedScreens is holding at the time.
TEST_F(NSScreenTest, TheDesktopStartsWithoutAScreen) {
  EXPECT_EQ(0u, NSScreen::screens()->count());
  EXPECT_EQ(nullptr, NSScreen::mainScreen());
}

TEST_F(NSScreenTest, ScreensKeepTheDesktopsOrderAndValues) {
  // Covers the edges: the largest 32-bit number, which must come back unsigned, a screen without a
  // number, and one left of the origin.
  ScopedScreens screens({{1, NSMakeRect(0, 0, 1440, 900), 2.0},
                         {4294967295u, NSMakeRect(1440, 0, 1920, 1080), 1.0},
                         {std::nullopt, NSMakeRect(-800, 0, 800, 600), 1.5}});
  ASSERT_EQ(3u, NSScreen::screens()->count());
  EXPECT_EQ(1u, ScreenNumber(ScreenAt(0)));
  EXPECT_EQ(4294967295u, ScreenNumber(ScreenAt(1)));
  EXPECT_EQ(std::nullopt, ScreenNumber(ScreenAt(2)));
  EXPECT_EQ(0u, ScreenAt(2)->deviceDescription()->count());
  EXPECT_EQ(NSMakeRect(1440, 0, 1920, 1080), ScreenAt(1)->frame());
  EXPECT_EQ(2.0, ScreenAt(0)->backingScaleFactor());
  EXPECT_EQ(1.5, ScreenAt(2)->backingScaleFactor());
  // The same objects on every read until the desktop changes.
  EXPECT_EQ(ScreenAt(0), NSScreen::mainScreen());
}

TEST_F(NSScreenTest, TheDesktopNamesTheMainScreen) {
  const std::vector<ScreenDescription> two = {
      {1, NSMakeRect(0, 0, 100, 100), 1.0},
      {2, NSMakeRect(100, 0, 100, 100), 2.0}};
  struct Case {
    size_t main_index;
    // With two screens, index 2 is just past the end and 99 far past it; both fall back to the
    // first screen, number 1.
    uint32_t main_number;
  } cases[] = {{0, 1}, {1, 2}, {2, 1}, {99, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.main_index);
    ScopedScreens screens(two, c.main_index);
    ASSERT_TRUE(NSScreen::mainScreen());
    EXPECT_EQ(c.main_number, ScreenNumber(NSScreen::mainScreen()));
  }
}

TEST_F(NSScreenTest, AScreenOutlivesTheDesktopChangeWhileRetained) {
  // Declared outside the block so that it can be used after the desktop has dropped the screen.
  NSScreen* old_main;
  {
    ScopedScreens screens({{7, NSMakeRect(0, 0, 10, 10), 3.0}});
    // Read through mainScreen() and not ScreenAt(), whose array would hold one more reference and
    // upset the count below.
    old_main = NSScreen::mainScreen();
    old_main->retain();
  }
  EXPECT_EQ(nullptr, NSScreen::mainScreen());
  // Only the pool's reference and ours are left.
  EXPECT_EQ(2u, old_main->retainCount());
  EXPECT_EQ(7u, ScreenNumber(old_main));
  EXPECT_EQ(3.0, old_main->backingScaleFactor());
  old_main->release();
}

TEST_F(NSScreenTest, ReadsAreSafeWhileTheDesktopChanges) {
  std::atomic<bool> done{false};
  std::thread reader([&done] {
    while (!done.load()) {
      // A pool for each turn, on the reader's own thread, releases that turn's arrays and screens
      // instead of piling them up.
      ScopedAutoreleasePool pool;
      NSArray* screens = NSScreen::screens();
      // Every snapshot is one whole desktop: none or both screens.
      EXPECT_TRUE(screens->count() == 0 || screens->count() == 2);
      // The two reads lock separately, so the main screen may be nil even when the array just held
      // two screens.
      if (NSScreen* main = NSScreen::mainScreen()) {
        EXPECT_EQ(5.0, main->backingScaleFactor());
      }
    }
  });
  for (int round = 0; round < 200; ++round) {
    // Both screens have the scale 5.0, so the reader's check holds whichever one is the main
    // screen. Each round goes from none to two and back.
    ScopedScreens screens({{1, NSMakeRect(0, 0, 10, 10), 5.0},
                           {2, NSMakeRect(10, 0, 10, 10), 5.0}});
  }
  // Must come before join(), or the reader would loop for ever.
  done.store(true);
  reader.join();
}

}  // namespace
