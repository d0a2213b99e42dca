/*
 * Tests the geometry, ownership, notifications and backing layer of views, the counts of changes
 * and deallocations made off the main thread, and also the shared light gray colour and the image
 * wrapper. Test bodies run off the main thread, so a direct call counts as made elsewhere, and
 * RunOnMainThread is used where that matters. Retain counts are compared exactly, so the
 * references from alloc and the Create functions are assumed, not retained again.
 */
#include "platform/appkit/ns_view.h"

#include <barrier>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/appkit/ns_color.h"
#include "platform/appkit/ns_image.h"
#include "platform/core_graphics/cg_color_space.h"
#include "platform/core_graphics/cg_data_provider.h"
#include "platform/core_graphics/cg_image.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/foundation/scoped_typeref.h"
#include "platform/testing/appkit.h"
#include "platform/testing/main_thread.h"
#include "platform/testing/trees.h"

namespace {

using platform_testing::RunOnMainThread;
using platform_testing::Subviews;

// Records the notifications it gets.
class RecordingView : public NSView {
 public:
  explicit RecordingView(std::vector<const NSView*>* unhidden)
      : unhidden_(unhidden) {}
  void viewDidUnhide() override { unhidden_->push_back(this); }

 private:
  // Not owned; it is shared by the views of a test and must outlive them. Its order is the order
  // of the notifications.
  std::vector<const NSView*>* const unhidden_;
};

// Returns the only reference to the new view, so a retain count of 2 later means exactly one other
// owner.
ScopedTypeRef<NSView*> NewView(NSRect frame) {
  NSView* view = NSObject::alloc<NSView>();
  view->initWithFrame(frame);
  return ScopedTypeRef<NSView*>(view, OwnershipPolicy::kAssume);
}

class NSViewTest : public testing::Test {
 private:
  // Keeps objects autoreleased on the test's thread until the fixture is destroyed, after the test
  // body has ended.
  ScopedAutoreleasePool pool_;
};

TEST_F(NSViewTest, FrameBoundsAndBackingLayer) {
  ScopedTypeRef<NSView*> view = NewView(NSMakeRect(10, 20, 300, 200));
  EXPECT_EQ(NSMakeRect(10, 20, 300, 200), view->frame());
  EXPECT_EQ(NSMakeRect(0, 0, 300, 200), view->bounds());
  EXPECT_EQ(nullptr, view->layer());
  view->setWantsLayer(true);
  ASSERT_TRUE(view->layer());
  EXPECT_EQ(CGRectMake(0, 0, 300, 200), view->layer()->bounds());
  EXPECT_EQ(CGPointMake(10, 20), view->layer()->position());
  CALayer* layer = view->layer();
  view->setWantsLayer(true);  // already layer-backed: the same layer
  EXPECT_EQ(layer, view->layer());

  RunOnMainThread([&view] { view->setFrame(NSMakeRect(1, 2, 30, 40)); });
  EXPECT_EQ(NSMakeRect(0, 0, 30, 40), view->bounds());
  EXPECT_EQ(CGRectMake(0, 0, 30, 40), view->layer()->bounds());
  EXPECT_EQ(CGPointMake(1, 2), view->layer()->position());
  // setWantsLayer ran off the main thread above and is still not counted, as configuring a view is
  // allowed on any thread.
  EXPECT_EQ(0u, platform_testing::ViewChangesOffMainThread());
}

TEST_F(NSViewTest, SuperviewRetainsItsSubviews) {
  ScopedTypeRef<NSView*> first_parent = NewView(NSMakeRect(0, 0, 10, 10));
  ScopedTypeRef<NSView*> second_parent = NewView(NSMakeRect(0, 0, 10, 10));
  ScopedTypeRef<NSView*> child = NewView(NSMakeRect(0, 0, 5, 5));
  RunOnMainThread([&] {
    first_parent->addSubview(child.get());
    // One reference is the test's, the other the superview's.
    EXPECT_EQ(2u, child->retainCount());
    EXPECT_EQ(first_parent.get(), child->superview());
    // Adding to another superview moves the view.
    second_parent->addSubview(child.get());
    // Still two: the move added the second parent's reference and dropped the first parent's.
    EXPECT_EQ(2u, child->retainCount());
    EXPECT_TRUE(Subviews(first_parent.get()).empty());
    EXPECT_EQ(std::vector<NSView*>{child.get()}, Subviews(second_parent.get()));
    child->removeFromSuperview();
    EXPECT_EQ(1u, child->retainCount());
    EXPECT_EQ(nullptr, child->superview());
  });
  EXPECT_EQ(0u, platform_testing::ViewChangesOffMainThread());
}

TEST_F(NSViewTest, UnhidingNotifiesTheViewAndItsVisibleDescendants) {
  std::vector<const NSView*> unhidden;
  auto make = [&unhidden] {
    RecordingView* view = NSObject::alloc<RecordingView>(&unhidden);
    return ScopedTypeRef<NSView*>(view, OwnershipPolicy::kAssume);
  };
  ScopedTypeRef<NSView*> root = make();
  ScopedTypeRef<NSView*> visible_child = make();
  ScopedTypeRef<NSView*> hidden_child = make();
  ScopedTypeRef<NSView*> below_hidden = make();
  RunOnMainThread([&] {
    root->addSubview(visible_child.get());
    root->addSubview(hidden_child.get());
    hidden_child->addSubview(below_hidden.get());
    hidden_child->setHidden(true);
    root->setHidden(true);
    root->setHidden(true);  // already hidden: no notification later
    // Hiding must not reach viewDidUnhide, the one notification these views record.
    EXPECT_TRUE(unhidden.empty());
    root->setHidden(false);
    root->setHidden(false);  // not hidden: nothing
  });
  // below_hidden is not hidden itself but is left out, because hidden_child above it still is. The
  // root comes first, as it is notified before its descendants.
  EXPECT_EQ((std::vector<const NSView*>{root.get(), visible_child.get()}),
            unhidden);
  // The view's state leaves the backing layer's flag alone.
  root->setWantsLayer(true);
  RunOnMainThread([&] { root->setHidden(true); });
  EXPECT_FALSE(root->layer()->isHidden());
}

TEST_F(NSViewTest, ChangesOffTheMainThreadAreCounted) {
  ScopedTypeRef<NSView*> parent = NewView(NSMakeRect(0, 0, 10, 10));
  ScopedTypeRef<NSView*> child = NewView(NSMakeRect(0, 0, 5, 5));
  // Making and configuring a view is allowed anywhere.
  child->setWantsLayer(true);
  child->setLayerContentsRedrawPolicy(
      NSViewLayerContentsRedrawOnSetNeedsDisplay);
  EXPECT_EQ(0u, platform_testing::ViewChangesOffMainThread());
  parent->addSubview(child.get());
  child->setFrame(NSMakeRect(0, 0, 1, 1));
  child->setNeedsDisplay(true);
  child->setHidden(true);
  child->removeFromSuperview();
  // One each for addSubview, setFrame, setNeedsDisplay, setHidden and removeFromSuperview; the two
  // configuring calls before them add nothing.
  EXPECT_EQ(5u, platform_testing::ViewChangesOffMainThread());
}

TEST_F(NSViewTest, ConcurrentFramesLeaveTheViewAndItsLayerFromOneCall) {
  // The stand-in is thread-safe inside even where AppKit wants the main
  // thread: two threads set frames at once, round after round, and the view
  // and its layer must end up with the frame of the same call.
  ScopedTypeRef<NSView*> view = NewView(NSMakeRect(0, 0, 1, 1));
  // The layer has to exist before the threads start, or setFrame would have only the view to
  // update.
  view->setWantsLayer(true);
  // Many rounds, since an unlucky interleaving shows up only now and then.
  constexpr int kRounds = 10000;
  // Three parties: the two setters and this thread, which does the checking.
  std::barrier round(3);
  auto set_frames = [&](NSRect frame) {
    for (int i = 0; i < kRounds; ++i) {
      round.arrive_and_wait();
      view->setFrame(frame);
      round.arrive_and_wait();
    }
  };
  std::thread first(set_frames, NSMakeRect(1, 2, 30, 40));
  std::thread second(set_frames, NSMakeRect(5, 6, 70, 80));
  int mixed = 0;
  for (int i = 0; i < kRounds; ++i) {
    // The first arrival starts a round and the second ends it. After the second, both setters have
    // finished and wait at the next round's start for this thread, so nothing changes while the
    // view and layer are read.
    round.arrive_and_wait();
    round.arrive_and_wait();
    const NSRect frame = view->frame();
    // Either call may win a round; only agreement is checked. A mixed result would be a view of 30
    // by 40 at (1, 2) whose layer sits at (5, 6).
    if (view->layer()->bounds() != view->bounds() ||
        view->layer()->position() != frame.origin) {
      ++mixed;
    }
  }
  first.join();
  second.join();
  EXPECT_EQ(0, mixed) << "rounds that left the view and its layer from "
                         "different calls";
}

TEST_F(NSViewTest, DeallocationsOffTheMainThreadAreCounted) {
  // The count is the process's: earlier tests in it may have added to it.
  const size_t before = platform_testing::ViewDeallocationsOffMainThread();
  ScopedTypeRef<NSView*> on_main = NewView(NSMakeRect(0, 0, 10, 10));
  // This drops the only reference, so the deallocation itself happens on the main thread.
  RunOnMainThread([&on_main] { on_main.reset(); });
  EXPECT_EQ(before, platform_testing::ViewDeallocationsOffMainThread());

  // A retain and release that is not the last one is no deallocation.
  ScopedTypeRef<NSView*> parent = NewView(NSMakeRect(0, 0, 10, 10));
  ScopedTypeRef<NSView*> child = NewView(NSMakeRect(0, 0, 5, 5));
  RunOnMainThread([&] { parent->addSubview(child.get()); });
  // The parent still retains the child, so this release off the main thread deallocates nothing.
  child.reset();
  EXPECT_EQ(before, platform_testing::ViewDeallocationsOffMainThread());
  // The parent takes its subview with it: two views, both off the main
  // thread.
  parent.reset();
  EXPECT_EQ(before + 2, platform_testing::ViewDeallocationsOffMainThread());
}

TEST_F(NSViewTest, LightGrayIsOneSharedColour) {
  NSColor* gray = NSColor::lightGrayColor();
  // The same object each time, not merely an equal colour; the next line asks the same of its
  // CGColor.
  EXPECT_EQ(gray, NSColor::lightGrayColor());
  EXPECT_EQ(gray->CGColor(), NSColor::lightGrayColor()->CGColor());
  // Asserted because the components are read up to index 3: red, green, blue and alpha.
  ASSERT_EQ(4u, CGColorGetNumberOfComponents(gray->CGColor()));
  const CGFloat* components = CGColorGetComponents(gray->CGColor());
  EXPECT_DOUBLE_EQ(2.0 / 3.0, components[0]);
  EXPECT_DOUBLE_EQ(2.0 / 3.0, components[1]);
  EXPECT_DOUBLE_EQ(2.0 / 3.0, components[2]);
  EXPECT_DOUBLE_EQ(1.0, components[3]);
}

TEST_F(NSViewTest, ImageHoldsItsCGImageAndSize) {
  // 8 by 4 pixels of 4 bytes each, 128 bytes, with 32 to a row. The provider gets no release
  // callback and does not own the bytes, so the vector is declared first and destroyed last.
  std::vector<uint8_t> pixels(8 * 4 * 4);
  ScopedTypeRef<CGDataProviderRef> provider(
      CGDataProviderCreateWithData(nullptr, pixels.data(), pixels.size(),
                                   nullptr),
      OwnershipPolicy::kAssume);
  ScopedTypeRef<CGColorSpaceRef> space(CGColorSpaceCreateDeviceRGB(),
                                       OwnershipPolicy::kAssume);
  ScopedTypeRef<CGImageRef> cg_image(
      CGImageCreate(8, 4, 8, 32, 32, space.get(), 0, provider.get(), nullptr,
                    true, kCGRenderingIntentDefault),
      OwnershipPolicy::kAssume);
  ASSERT_TRUE(cg_image);
  NSImage* image = NSObject::alloc<NSImage>();
  // The given size is kept though it is half the pixel size in each direction.
  image->initWithCGImage(cg_image.get(), NSMakeSize(4, 2));
  EXPECT_EQ(NSMakeSize(4, 2), image->size());
  EXPECT_EQ(cg_image.get(),
            image->CGImageForProposedRect(nullptr, nullptr, nullptr));
  // The test's reference and the image's; releasing the image must bring the count back to one.
  EXPECT_EQ(2u, cg_image->retainCount());
  image->release();
  EXPECT_EQ(1u, cg_image->retainCount());

  // A zero size takes the image's pixel size.
  ScopedTypeRef<NSImage*> sized(
      NSObject::alloc<NSImage>()->initWithCGImage(cg_image.get(), NSSize{}),
      OwnershipPolicy::kAssume);
  EXPECT_EQ(NSMakeSize(8, 4), sized->size());
}

}  // namespace
