/*
 * Checks what windows report as their frame, content view, children, screen and open state change,
 * and that references stay balanced through each move. Changes are sent to the main thread with
 * RunOnMainThread, while plain getters are called from the test's own thread. Each MainThreadRef
 * holds one reference, so a retain count of 1 means that only the test still owns the object, and
 * 2 that a window or the open list owns it too. After each test the fixture compares two counters
 * with the values it read at the start.
 */
#include "platform/appkit/ns_window.h"

#include <atomic>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/appkit/ns_application.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/testing/appkit.h"
#include "platform/testing/main_thread.h"
#include "platform/testing/screens.h"
#include "platform/testing/trees.h"
#include "platform/testing/windows.h"

namespace {

using platform_testing::ChildWindows;
using platform_testing::MainThreadRef;
using platform_testing::NewWindow;
using platform_testing::OpenWindows;
using platform_testing::RunOnMainThread;
using platform_testing::ScopedScreens;

// kAssume adopts the reference from alloc without a second retain, so the returned handle is the
// only owner. The retain counts expected below rest on this.
MainThreadRef<NSView*> NewView(NSRect frame) {
  MainThreadRef<NSView*> view(NSObject::alloc<NSView>(),
                              OwnershipPolicy::kAssume);
  view->initWithFrame(frame);
  return view;
}

// Every view and window of these tests changes and dies on the main thread.
class NSWindowTest : public testing::Test {
 protected:
  void TearDown() override {
    // Comes first so that releases caused by closing are part of the counts compared next, and so
    // that no open window is left for the following test, which may expect an empty list.
    platform_testing::CloseAllWindows();
    EXPECT_EQ(changes_off_main_thread_,
              platform_testing::ViewChangesOffMainThread());
    EXPECT_EQ(deallocations_off_main_thread_,
              platform_testing::ViewDeallocationsOffMainThread());
  }

 private:
  // Read when the fixture is constructed, before the test body. GoogleTest builds a new fixture
  // for each test, so each one has its own starting values.
  const size_t changes_off_main_thread_ =
      platform_testing::ViewChangesOffMainThread();
  const size_t deallocations_off_main_thread_ =
      platform_testing::ViewDeallocationsOffMainThread();
};

TEST_F(NSWindowTest, ContentRectGivesFrameAndContentView) {
  MainThreadRef<NSWindow*> window = NewWindow(NSMakeRect(100, 200, 640, 480));
  EXPECT_EQ(NSMakeRect(100, 200, 640, 480), window->frame());
  // A borrowed pointer. It stays good after the resize below because setFrame resizes the same
  // content view and does not make a new one.
  NSView* content = window->contentView();
  ASSERT_TRUE(content);
  EXPECT_EQ(NSMakeRect(0, 0, 640, 480), content->frame());
  EXPECT_EQ(window.get(), content->window());

  RunOnMainThread(
      [&window] { window->setFrame(NSMakeRect(0, 0, 320, 240), true); });
  EXPECT_EQ(NSMakeRect(0, 0, 320, 240), window->frame());
  EXPECT_EQ(NSMakeRect(0, 0, 320, 240), content->frame());
}

TEST_F(NSWindowTest, WindowNumbersAreUniqueAndRising) {
  MainThreadRef<NSWindow*> first = NewWindow(NSMakeRect(0, 0, 10, 10));
  MainThreadRef<NSWindow*> second = NewWindow(NSMakeRect(0, 0, 10, 10));
  // At least 1 and not exactly 1, because other tests in the process draw from the same counter.
  EXPECT_GE(first->windowNumber(), 1);
  EXPECT_GT(second->windowNumber(), first->windowNumber());
}

TEST_F(NSWindowTest, AViewsWindowIsTheOneWhoseTreeHoldsIt) {
  MainThreadRef<NSWindow*> window = NewWindow(NSMakeRect(0, 0, 100, 100));
  MainThreadRef<NSView*> child = NewView(NSMakeRect(10, 10, 50, 50));
  MainThreadRef<NSView*> grandchild = NewView(NSMakeRect(5, 5, 10, 10));
  MainThreadRef<NSView*> outside = NewView(NSMakeRect(0, 0, 10, 10));
  RunOnMainThread([&] {
    // The grandchild joins while the child is still outside the window, so its window has to
    // follow from the tree it ends up in.
    child->addSubview(grandchild.get());
    window->contentView()->addSubview(child.get());
  });
  EXPECT_EQ(window.get(), grandchild->window());
  EXPECT_EQ(window.get(), child->window());
  EXPECT_EQ(nullptr, outside->window());

  // A tree taken out of the window leaves it, and so does a content view
  // that another one replaces.
  NSView* old_content = window->contentView();
  // Without this reference the old content view could be deallocated when setContentView drops the
  // window's, and the checks on it below would read freed memory.
  old_content->retain();
  RunOnMainThread([&] {
    child->removeFromSuperview();
    window->setContentView(outside.get());
  });
  EXPECT_EQ(nullptr, grandchild->window());
  EXPECT_EQ(nullptr, old_content->window());
  EXPECT_EQ(window.get(), outside->window());
  // The view was made 10 by 10 and took the window's size on becoming its content view.
  EXPECT_EQ(NSMakeRect(0, 0, 100, 100), outside->frame());
  // The window's reference is gone and the one retained above is left.
  EXPECT_EQ(1u, old_content->retainCount());
  // This drops the last reference, so it has to happen on the main thread or the fixture would
  // count a deallocation elsewhere.
  platform_testing::ReleaseOnMainThread(old_content);
}

TEST_F(NSWindowTest, AContentViewMovesBetweenWindows) {
  MainThreadRef<NSWindow*> first = NewWindow(NSMakeRect(0, 0, 100, 100));
  MainThreadRef<NSWindow*> second = NewWindow(NSMakeRect(0, 0, 30, 40));
  MainThreadRef<NSView*> view = NewView(NSMakeRect(1, 1, 1, 1));
  MainThreadRef<NSView*> superview = NewView(NSMakeRect(0, 0, 5, 5));
  RunOnMainThread([&] {
    // The view starts under a superview, so the first setContentView has to detach it from a tree,
    // and the second has to take it from another window.
    superview->addSubview(view.get());
    first->setContentView(view.get());
    EXPECT_EQ(nullptr, view->superview());
    EXPECT_TRUE(platform_testing::Subviews(superview.get()).empty());
    second->setContentView(view.get());
  });
  // Moving the view leaves the first window with no content view; it gets no replacement.
  EXPECT_EQ(nullptr, first->contentView());
  EXPECT_EQ(view.get(), second->contentView());
  EXPECT_EQ(second.get(), view->window());
  EXPECT_EQ(NSMakeRect(0, 0, 30, 40), view->frame());
  // One reference is the test's and one the second window's. Those of the superview and the first
  // window were dropped on the way.
  EXPECT_EQ(2u, view->retainCount());
}

TEST_F(NSWindowTest, ConvertsRectangles) {
  MainThreadRef<NSWindow*> window = NewWindow(NSMakeRect(100, 50, 400, 300));
  MainThreadRef<NSView*> child = NewView(NSMakeRect(10, 20, 200, 100));
  MainThreadRef<NSView*> grandchild = NewView(NSMakeRect(3, 4, 50, 50));
  RunOnMainThread([&] {
    child->addSubview(grandchild.get());
    window->contentView()->addSubview(child.get());
  });
  // The window's origin is subtracted and the size stays: 105 - 100 = 5 and 56 - 50 = 6.
  EXPECT_EQ(NSMakeRect(5, 6, 7, 8),
            window->convertRectFromScreen(NSMakeRect(105, 56, 7, 8)));
  struct Case {
    const char* name;
    const NSView* to;
    // Null means that the rectangle is in window coordinates.
    const NSView* from;
    NSRect rect;
    NSRect expected;
  } cases[] = {
      {"window to content view", window->contentView(), nullptr,
       NSMakeRect(1, 2, 3, 4), NSMakeRect(1, 2, 3, 4)},
      {"window to child", child.get(), nullptr, NSMakeRect(15, 25, 3, 4),
       NSMakeRect(5, 5, 3, 4)},
      {"window to grandchild", grandchild.get(), nullptr,
       NSMakeRect(13, 24, 3, 4), NSMakeRect(0, 0, 3, 4)},
      {"child to grandchild", grandchild.get(), child.get(),
       NSMakeRect(3, 4, 1, 1), NSMakeRect(0, 0, 1, 1)},
      {"grandchild to child", child.get(), grandchild.get(),
       NSMakeRect(0, 0, 1, 1), NSMakeRect(3, 4, 1, 1)},
  };
  // Each step down the tree subtracts a view's origin. From window to grandchild, x is 13 - 10 - 3
  // = 0 and y is 24 - 20 - 4 = 0; the content view sits at (0, 0) and adds nothing. Going up from
  // grandchild to child adds (3, 4) instead.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, c.to->convertRect(c.rect, c.from));
  }
}

TEST_F(NSWindowTest, TheScreenHoldsTheLargestPartOfTheFrame) {
  struct Case {
    const char* name;
    NSRect frame;
    int screen_index;  // -1: none
  } cases[] = {
      {"inside the first", NSMakeRect(10, 10, 100, 100), 0},
      {"inside the second", NSMakeRect(1500, 10, 100, 100), 1},
      {"mostly on the second", NSMakeRect(1400, 0, 100, 100), 1},
      {"half and half: the first", NSMakeRect(1390, 0, 100, 100), 0},
      {"touching only the edge", NSMakeRect(-100, 0, 100, 100), -1},
      {"off every screen", NSMakeRect(5000, 5000, 100, 100), -1},
  };
  // The screens meet at x = 1440. A frame from 1400 to 1500 has 40 of its width on the first and
  // 60 on the second, so the second wins. From 1390 to 1490 it is 50 each, and the tie goes to the
  // first. A frame from -100 to 0 shares an edge but no area, which counts as no screen.
  ScopedScreens screens({{1, NSMakeRect(0, 0, 1440, 900), 2.0},
                         {2, NSMakeRect(1440, 0, 1920, 1080), 1.0}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MainThreadRef<NSWindow*> window = NewWindow(c.frame);
    // A pool for each case, so that autoreleased screens do not pile up over the loop.
    ScopedAutoreleasePool pool;
    NSScreen* expected =
        c.screen_index < 0
            ? nullptr
            : static_cast<NSScreen*>(NSScreen::screens()->objectAtIndex(
                  static_cast<NSUInteger>(c.screen_index)));
    // Compares pointers, so screen() has to return the very object that the screens array lists.
    EXPECT_EQ(expected, window->screen());
  }
}

// No ScopedScreens is made here, so there is no screen that could hold the frame.
TEST_F(NSWindowTest, NoScreenMeansNoWindowScreen) {
  MainThreadRef<NSWindow*> window = NewWindow(NSMakeRect(0, 0, 100, 100));
  ScopedAutoreleasePool pool;
  EXPECT_EQ(nullptr, window->screen());
}

TEST_F(NSWindowTest, ChildWindowsKnowTheirParent) {
  MainThreadRef<NSWindow*> first_parent = NewWindow(NSMakeRect(0, 0, 10, 10));
  MainThreadRef<NSWindow*> second_parent = NewWindow(NSMakeRect(0, 0, 10, 10));
  MainThreadRef<NSWindow*> child = NewWindow(NSMakeRect(0, 0, 5, 5));
  EXPECT_EQ(nullptr, child->parentWindow());
  EXPECT_TRUE(ChildWindows(first_parent.get()).empty());
  RunOnMainThread([&] {
    first_parent->addChildWindow(child.get(), NSWindowAbove);
    EXPECT_EQ(first_parent.get(), child->parentWindow());
    // The test's reference and the parent's.
    EXPECT_EQ(2u, child->retainCount());
    second_parent->addChildWindow(child.get(), NSWindowAbove);
    EXPECT_EQ(second_parent.get(), child->parentWindow());
    // Still 2, as the new parent's reference came and the old parent's went.
    EXPECT_EQ(2u, child->retainCount());
  });
  EXPECT_TRUE(ChildWindows(first_parent.get()).empty());
  EXPECT_EQ(std::vector<NSWindow*>{child.get()},
            ChildWindows(second_parent.get()));
  RunOnMainThread([&] {
    // The child's parent is the second window, so this call returns early and must leave that link
    // alone.
    first_parent->removeChildWindow(child.get());  // not its child
    EXPECT_EQ(second_parent.get(), child->parentWindow());
    second_parent->removeChildWindow(child.get());
  });
  EXPECT_EQ(nullptr, child->parentWindow());
  EXPECT_EQ(1u, child->retainCount());

  // A parent that goes away leaves its children without one.
  RunOnMainThread(
      [&] { first_parent->addChildWindow(child.get(), NSWindowAbove); });
  // Drops the last reference to the parent. Its destructor clears the child's back pointer and
  // then releases the child, which brings the count back to 1.
  first_parent.reset();
  EXPECT_EQ(nullptr, child->parentWindow());
  EXPECT_EQ(1u, child->retainCount());
}

TEST_F(NSWindowTest, AddingAnAncestorAsChildAborts) {
  MainThreadRef<NSWindow*> parent = NewWindow(NSMakeRect(0, 0, 10, 10));
  MainThreadRef<NSWindow*> child = NewWindow(NSMakeRect(0, 0, 5, 5));
  RunOnMainThread([&] { parent->addChildWindow(child.get(), NSWindowAbove); });
  // The walk starts at the child and meets `parent` one step up; in the next check it matches at
  // once. GoogleTest runs the statement in a separate process and matches "cycle" against its
  // stderr, so neither the abort nor the off-thread change reaches this process or the fixture's
  // counts.
  EXPECT_DEATH(child->addChildWindow(parent.get(), NSWindowAbove), "cycle");
  EXPECT_DEATH(child->addChildWindow(child.get(), NSWindowAbove), "cycle");
}

TEST_F(NSWindowTest, TheApplicationListsOpenWindowsInOrder) {
  EXPECT_EQ(NSApplication::sharedApplication(), NSApp);
  // Holds after other tests of this fixture because TearDown closes every window.
  EXPECT_TRUE(OpenWindows().empty());
  MainThreadRef<NSWindow*> first = NewWindow(NSMakeRect(0, 0, 10, 10));
  MainThreadRef<NSWindow*> second = NewWindow(NSMakeRect(0, 0, 10, 10));
  MainThreadRef<NSWindow*> third = NewWindow(NSMakeRect(0, 0, 10, 10));
  platform_testing::OpenWindow(second.get());
  platform_testing::OpenWindow(first.get());
  platform_testing::OpenWindow(third.get());
  // Opening an open window neither moves it to the end nor retains it again: the order stays
  // second, first, third, and the count below is 2.
  platform_testing::OpenWindow(first.get());  // open already
  EXPECT_EQ((std::vector<NSWindow*>{second.get(), first.get(), third.get()}),
            OpenWindows());
  EXPECT_EQ(2u, first->retainCount());

  platform_testing::CloseWindow(first.get());
  // The second close must not release again, or the count below would drop under the test's own
  // reference.
  platform_testing::CloseWindow(first.get());  // closed already
  EXPECT_EQ((std::vector<NSWindow*>{second.get(), third.get()}), OpenWindows());
  EXPECT_EQ(1u, first->retainCount());
  platform_testing::CloseAllWindows();
  EXPECT_EQ(0u, platform_testing::OpenWindowCount());
  // Closing all windows gives up the list's references but not the test's.
  EXPECT_EQ(1u, second->retainCount());
}

// One thread reads the list without pause while another opens and closes a single window.
TEST_F(NSWindowTest, TheWindowListIsSafeToReadWhileWindowsOpenAndClose) {
  MainThreadRef<NSWindow*> window = NewWindow(NSMakeRect(0, 0, 10, 10));
  std::atomic<bool> done{false};
  std::thread reader([&done, &window] {
    while (!done.load()) {
      std::vector<NSWindow*> windows = OpenWindows();
      // Only two snapshots are valid, the empty list and the list with this one window. Anything
      // else would mean that a read saw a half-made change.
      EXPECT_TRUE(windows.empty() ||
                  windows == std::vector<NSWindow*>{window.get()});
    }
  });
  for (int round = 0; round < 200; ++round) {
    platform_testing::OpenWindow(window.get());
    platform_testing::CloseWindow(window.get());
  }
  // Has to come before the join, since the reader loops until it sees the flag.
  done.store(true);
  reader.join();
  // Each of the 200 opens was matched by its close, and the reader's snapshots left no reference
  // behind.
  EXPECT_EQ(1u, window->retainCount());
}

}  // namespace
