#include <vector>

#include "gtest/gtest.h"
#include "native/toolkit.h"
#include "platform/appkit/ns_view.h"
#include "platform/appkit/ns_window.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/testing/main_thread.h"
#include "platform/testing/screens.h"
#include "platform/testing/windows.h"

namespace {

using platform_testing::MainThreadRef;
using platform_testing::RunOnMainThread;

constexpr double kScreenHeight = 800;

// A child window at `frame` (screen coordinates, y upwards), open in the
// application; its parent, if any, is not open itself.
struct WindowSpec {
  NSRect frame;
  bool has_parent = true;
  bool parent_has_subview = true;
};

struct Case {
  const char* name;
  std::vector<WindowSpec> windows;
  int expected;  // the window whose parent's first subview is the owner; -1
                 // for none
};

// The frame of a window whose top-left corner is (x, y) with y downwards,
// on a screen of kScreenHeight.
NSRect TopDown(double x, double y, double width, double height) {
  return NSMakeRect(x, kScreenHeight - y - height, width, height);
}

NSView* FindOwner(int32_t x, int32_t y, int32_t width, int32_t height) {
  // Its own pool, so that the window list it reads is dropped here.
  ScopedAutoreleasePool pool;
  int unused = 0;
  return find_window_owner(&unused, &unused, x, y, width, height);
}

class WindowOwnerTest : public testing::Test {
 protected:
  // Opens the windows of `specs`; returns, for each, the first subview of
  // its parent's content view (null when it has none).
  std::vector<NSView*> Open(const std::vector<WindowSpec>& specs) {
    std::vector<NSView*> owners;
    for (const WindowSpec& spec : specs) {
      MainThreadRef<NSWindow*> child = platform_testing::NewWindow(spec.frame);
      NSView* owner = nullptr;
      if (spec.has_parent) {
        MainThreadRef<NSWindow*> parent =
            platform_testing::NewWindow(NSMakeRect(0, 0, 500, 500));
        if (spec.parent_has_subview) {
          for (int i = 0; i < 2; ++i) {
            MainThreadRef<NSView*> subview(NSObject::alloc<NSView>(),
                                           OwnershipPolicy::kAssume);
            RunOnMainThread(
                [&] { parent->contentView()->addSubview(subview.get()); });
            if (i == 0) {
              owner = subview.get();
            }
          }
        }
        RunOnMainThread(
            [&] { parent->addChildWindow(child.get(), NSWindowAbove); });
        kept_.push_back(parent);
      }
      platform_testing::OpenWindow(child.get());
      owners.push_back(owner);
    }
    return owners;
  }

  void TearDown() override {
    platform_testing::CloseAllWindows();
    kept_.clear();
  }

 private:
  platform_testing::ScopedScreens screens_{
      {{1, NSMakeRect(0, 0, 1000, kScreenHeight), 1.0}}};
  std::vector<MainThreadRef<NSWindow*>> kept_;
};

TEST_F(WindowOwnerTest, FindsTheOneChildWindowAtTheRectangle) {
  const NSRect at = TopDown(100, 50, 300, 200);
  const Case cases[] = {
      {"no window", {}, -1},
      {"one match", {{at}}, 0},
      {"one match among others",
       {{TopDown(0, 0, 300, 200)}, {at}, {TopDown(100, 50, 300, 201)}},
       1},
      {"two matches", {{at}, {at}}, -1},
      {"a match whose parent has no subviews is skipped",
       {{at, true, false}, {at}},
       1},
      {"a match without a parent is skipped", {{at, false}, {at}}, 1},
      {"only a match without a parent", {{at, false}}, -1},
      {"a fractional origin never matches",
       {{NSMakeRect(100.5, kScreenHeight - 250, 300, 200)}},
       -1},
      {"a fractional size never matches",
       {{NSMakeRect(100, kScreenHeight - 250, 300, 200.25)}},
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<NSView*> owners = Open(c.windows);
    EXPECT_EQ(c.expected < 0 ? nullptr : owners[c.expected],
              FindOwner(100, 50, 300, 200));
    TearDown();
  }
}

TEST_F(WindowOwnerTest, AWindowOnNoScreenMeasuresFromZero) {
  // Off every screen, the screen height is 0: y = -(origin y + height).
  std::vector<NSView*> owners = Open({{NSMakeRect(5000, 3000, 40, 30)}});
  EXPECT_EQ(nullptr, FindOwner(5000, 3000, 40, 30));
  EXPECT_EQ(nullptr, FindOwner(5000, static_cast<int32_t>(kScreenHeight - 3030),
                               40, 30));
  EXPECT_EQ(owners[0], FindOwner(5000, -3030, 40, 30));
}

TEST_F(WindowOwnerTest, TheOwnerIsNotRetained) {
  std::vector<NSView*> owners = Open({{TopDown(10, 20, 30, 40)}});
  const NSUInteger before = owners[0]->retainCount();
  EXPECT_EQ(owners[0], FindOwner(10, 20, 30, 40));
  EXPECT_EQ(before, owners[0]->retainCount());
}

}  // namespace
