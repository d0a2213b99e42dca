// The exported view functions against the stand-in AppKit: views, their
// layer hosts and the main-thread blocks that change them.

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "base/testing/wait_until.h"
#include "gtest/gtest.h"
#include "native/toolkit.h"
#include "native/views/testing/views_test.h"
#include "platform/appkit/ns_color.h"
#include "platform/testing/main_thread.h"
#include "platform/testing/transactions.h"
#include "platform/testing/trees.h"

using base_testing::WaitUntil;
using native_testing::ViewsTest;

namespace {

using platform_testing::CommittedTransactions;
using platform_testing::MainThreadPause;
using platform_testing::MainThreadRef;
using platform_testing::RunOnMainThread;
using platform_testing::Sublayers;
using platform_testing::Subviews;
using platform_testing::TransactionRecord;
using platform_testing::WaitForMainQueue;

using NsViewFunctionsTest = ViewsTest;

TEST_F(NsViewFunctionsTest, ViewIdsStartAtOneAndAreNeverReused) {
  EXPECT_EQ(1, create_ns_view(0, 0, 10, 10));
  EXPECT_EQ(2, create_ns_view(0, 0, 10, 10));
  // Deleting before the third create is the point: a counter that handed out the lowest free id
  // would give 1 again here, not 3.
  delete_ns_view(1);
  EXPECT_EQ(3, create_ns_view(0, 0, 10, 10));
  EXPECT_FALSE(ViewRef(1));
  EXPECT_TRUE(ViewRef(2));
  EXPECT_TRUE(ViewRef(3));
}

TEST_F(NsViewFunctionsTest, CreatedViewIsLayerBackedAndInNoParent) {
  const int64_t id = create_ns_view(10, 20, 300, 200);
  // Registered on the caller's thread at once.
  MainThreadRef<IOSurfaceNSView*> view = ViewRef(id);
  ASSERT_TRUE(view);
  // The four numbers differ from each other, so swapped arguments would show up in the frame.
  EXPECT_EQ(NSMakeRect(10, 20, 300, 200), view->frame());
  ASSERT_TRUE(view->layer());
  EXPECT_EQ(NSViewLayerContentsRedrawOnSetNeedsDisplay,
            view->layerContentsRedrawPolicy());
  EXPECT_EQ(NSViewLayerContentsPlacementTopLeft,
            view->layerContentsPlacement());
  EXPECT_EQ(nullptr, view->superview());
  // The map's reference and the test's.
  EXPECT_EQ(2u, view->retainCount());
  // The main thread made the holder, with no host yet.
  EXPECT_TRUE(HasLayerHostHolder(id));
  EXPECT_FALSE(LayerHostOf(id));
  EXPECT_TRUE(CommittedTransactions().empty());
}

TEST_F(NsViewFunctionsTest, MainThreadWorkIsPostedAndNotWaitedFor) {
  MainThreadRef<NSView*> parent = NewParent();
  const int64_t id = create_ns_view(0, 0, 100, 50);
  MainThreadRef<IOSurfaceNSView*> view = ViewRef(id);
  {
    // Holds the main thread until the end of this scope. A call below that waited for its
    // main-thread work would never return, so reaching the checks already shows that none of them
    // blocks.
    MainThreadPause pause;
    show_ns_view(HandleOf(parent.get()), id);
    set_ns_view_bounds(id, 5, 6, 70, 80);
    set_ns_view_layer(id, 9, true, 1.0f);
    // The main thread is held: none of it has happened.
    EXPECT_EQ(nullptr, view->superview());
    EXPECT_EQ(NSMakeRect(0, 0, 100, 50), view->frame());
    EXPECT_TRUE(Sublayers(view->layer()).empty());
  }
  ASSERT_TRUE(WaitForMainQueue());
  // The pause has ended and the queue has drained, so the three things found undone above are now
  // all done.
  EXPECT_EQ(parent.get(), view->superview());
  EXPECT_EQ(NSMakeRect(5, 6, 70, 80), view->frame());
  EXPECT_TRUE(view->needsDisplay());
  ASSERT_TRUE(LayerHostOf(id));
  EXPECT_EQ(9u, LayerHostOf(id)->contextId());
}

TEST_F(NsViewFunctionsTest, UnregisteredIdsChangeNothingAndAddNoHolder) {
  MainThreadRef<NSView*> parent = NewParent();
  const int64_t deleted = create_ns_view(0, 0, 10, 10);
  delete_ns_view(deleted);
  const int64_t kept = create_ns_view(0, 0, 10, 10);
  ASSERT_TRUE(WaitForMainQueue());
  // Only the kept view's holder is left. This is the baseline for the loop: a call that made a
  // holder for an unknown id, or dropped the wrong one, would move the count away from 1.
  ASSERT_EQ(1u, LayerHostHolderCount());
  // A bystander. A call that reached the wrong view would give it the frame (1, 2, 3, 4) or a
  // border.
  MainThreadRef<IOSurfaceNSView*> kept_view = ViewRef(kept);

  // Three ways of being unregistered: used once and deleted, below the first id, and far above the
  // ids handed out so far.
  for (int64_t id : {deleted, int64_t{0}, int64_t{1000}}) {
    SCOPED_TRACE(id);
    show_ns_view(HandleOf(parent.get()), id);
    hide_ns_view(id);
    set_ns_view_bounds(id, 1, 2, 3, 4);
    set_ns_view_layer(id, 77, true, 2.0f);
    delete_ns_view(id);
    ASSERT_TRUE(WaitForMainQueue());
    EXPECT_TRUE(Subviews(parent.get()).empty());
    EXPECT_EQ(1u, LayerHostHolderCount());
    EXPECT_FALSE(HasLayerHostHolder(id));
    EXPECT_EQ(NSMakeRect(0, 0, 10, 10), kept_view->frame());
    EXPECT_EQ(nullptr, kept_view->layer()->borderColor());
    EXPECT_TRUE(CommittedTransactions().empty());
  }
}

TEST_F(NsViewFunctionsTest, ShowWithParentZeroChangesNothing) {
  const int64_t id = create_ns_view(0, 0, 10, 10);
  set_ns_view_layer(id, 3, false, 1.0f);
  ASSERT_TRUE(WaitForMainQueue());
  // Drops the transaction that added the host, so that whatever is recorded afterwards comes from
  // the show call.
  platform_testing::ClearTransactions();
  show_ns_view(0, id);
  ASSERT_TRUE(WaitForMainQueue());
  EXPECT_EQ(nullptr, ViewRef(id)->superview());
  // Not even the host's position is touched.
  EXPECT_TRUE(CommittedTransactions().empty());
}

TEST_F(NsViewFunctionsTest, ShowHideAndShowInAnotherParent) {
  MainThreadRef<NSView*> first = NewParent();
  MainThreadRef<NSView*> second = NewParent();
  const int64_t id = create_ns_view(0, 0, 10, 10);
  MainThreadRef<IOSurfaceNSView*> view = ViewRef(id);
  show_ns_view(HandleOf(first.get()), id);
  ASSERT_TRUE(WaitForMainQueue());
  EXPECT_EQ(std::vector<NSView*>{view.get()}, Subviews(first.get()));
  EXPECT_EQ(3u, view->retainCount());  // map, parent, test
  // Hiding takes away the parent's reference only. The view stays registered, which is why the
  // same id can be shown in the second parent below.
  hide_ns_view(id);
  ASSERT_TRUE(WaitForMainQueue());
  EXPECT_TRUE(Subviews(first.get()).empty());
  EXPECT_EQ(2u, view->retainCount());
  show_ns_view(HandleOf(second.get()), id);
  ASSERT_TRUE(WaitForMainQueue());
  EXPECT_EQ(second.get(), view->superview());
}

TEST_F(NsViewFunctionsTest, DeleteTwiceReleasesTheViewOnce) {
  for (bool concurrent : {false, true}) {
    SCOPED_TRACE(concurrent ? "from two threads at once" : "one after another");
    MainThreadRef<NSView*> parent = NewParent();
    const int64_t id = create_ns_view(0, 0, 10, 10);
    set_ns_view_layer(id, 4, false, 1.0f);
    show_ns_view(HandleOf(parent.get()), id);
    MainThreadRef<IOSurfaceNSView*> view = ViewRef(id);
    ASSERT_TRUE(WaitForMainQueue());
    // The test keeps its own references to the view and the host, so that their counts can still
    // be read after the delete. A second release by the second delete would eat into these.
    ScopedTypeRef<CALayerHost*> host = LayerHostOf(id);
    ASSERT_TRUE(host);
    EXPECT_EQ(3u, view->retainCount());  // map, parent, test

    if (concurrent) {
      // Both threads spin on this flag, so that their deletes start as close together as possible
      // instead of one thread finishing before the other has started.
      std::atomic<bool> go{false};
      auto remove = [&go, id] {
        while (!go.load()) {
        }
        delete_ns_view(id);
      };
      std::thread a(remove);
      std::thread b(remove);
      go = true;
      a.join();
      b.join();
    } else {
      delete_ns_view(id);
      delete_ns_view(id);
    }
    // Checked before the wait on purpose: the id is unregistered by the time delete_ns_view
    // returns, while the checks that follow need the main thread's part to have run.
    EXPECT_FALSE(ViewRef(id));
    ASSERT_TRUE(WaitForMainQueue());
    // Only the test's reference is left; the host left the tree and its
    // holder is gone.
    EXPECT_EQ(1u, view->retainCount());
    EXPECT_EQ(nullptr, view->superview());
    EXPECT_TRUE(Sublayers(view->layer()).empty());
    // The view's layer and the holder have both let go of the host, which leaves the test's
    // reference.
    EXPECT_EQ(1u, host->retainCount());
    EXPECT_FALSE(HasLayerHostHolder(id));
  }
}

TEST_F(NsViewFunctionsTest, AViewDeletedAsSoonAsItExistsLeavesNoHolder) {
  // A deleter that guesses the next ids races the creator; whatever the
  // interleaving, every holder goes with its view.
  constexpr int64_t kViews = 300;
  // A throwaway view shows where the counter stands. If it gets id 1, `first` is 2 and the deleter
  // handles ids 2 to 301. It is deleted so that it does not add to the final holder count.
  const int64_t first = create_ns_view(0, 0, 1, 1) + 1;
  delete_ns_view(first - 1);
  std::thread deleter([first] {
    for (int64_t id = first; id < first + kViews; ++id) {
      // Deleting an id that is not registered yet does nothing, and its view would then stay
      // behind. Waiting for the registration, not for create_ns_view to return, lets the delete
      // overlap the rest of the creation.
      WaitUntil([id] { return static_cast<bool>(ViewRef(id)); });
      delete_ns_view(id);
    }
  });
  for (int64_t i = 0; i < kViews; ++i) {
    create_ns_view(0, 0, 1, 1);
  }
  deleter.join();
  ASSERT_TRUE(WaitForMainQueue());
  EXPECT_EQ(0u, LayerHostHolderCount());
}

TEST_F(NsViewFunctionsTest, SameContextIdAgainTouchesNothing) {
  const int64_t id = create_ns_view(0, 0, 10, 10);
  set_ns_view_layer(id, 7, false, 1.0f);
  ASSERT_TRUE(WaitForMainQueue());
  // Held to the end of the test, so that a new host could not be allocated at the same address and
  // pass for the old one in the pointer comparisons.
  ScopedTypeRef<CALayerHost*> host = LayerHostOf(id);
  ASSERT_TRUE(host);
  // Only the view and the context id match the earlier call. The other two arguments differ, and
  // the call still has no effect.
  set_ns_view_layer(id, 7, true, 2.0f);
  ASSERT_TRUE(WaitForMainQueue());
  MainThreadRef<IOSurfaceNSView*> view = ViewRef(id);
  EXPECT_EQ(std::vector<CALayer*>{host.get()}, Sublayers(view->layer()));
  EXPECT_EQ(host.get(), LayerHostOf(id).get());
  // The border was not given, even though this call asked for it.
  EXPECT_EQ(nullptr, view->layer()->borderColor());
  // The one transaction is the first call's; the repeated call did not even commit an empty one.
  EXPECT_EQ(1u, CommittedTransactions().size());
}

TEST_F(NsViewFunctionsTest, AnotherContextReplacesTheHostAndKeepsTheBorder) {
  const int64_t id = create_ns_view(0, 0, 320, 240);
  set_ns_view_layer(id, 7, true, 1.0f);
  ASSERT_TRUE(WaitForMainQueue());
  ScopedTypeRef<CALayerHost*> old_host = LayerHostOf(id);
  set_ns_view_layer(id, 8, false, 1.0f);
  ASSERT_TRUE(WaitForMainQueue());

  MainThreadRef<IOSurfaceNSView*> view = ViewRef(id);
  ScopedTypeRef<CALayerHost*> host = LayerHostOf(id);
  ASSERT_TRUE(host);
  EXPECT_EQ(std::vector<CALayer*>{host.get()}, Sublayers(view->layer()));
  EXPECT_EQ(8u, host->contextId());
  // The layer's y axis points up from the bottom, so the top left corner of a view 240 high is at
  // y = 240.
  EXPECT_EQ(CGPointMake(0, 240), host->position());
  EXPECT_EQ(36u, host->autoresizingMask());
  // The old host left the tree and the holder let it go.
  EXPECT_EQ(nullptr, old_host->superlayer());
  EXPECT_EQ(1u, old_host->retainCount());
  // The first call's border stays; it is on the view's layer, not the host.
  EXPECT_EQ(NSColor::lightGrayColor()->CGColor(), view->layer()->borderColor());
  EXPECT_EQ(1.0, view->layer()->borderWidth());
  EXPECT_EQ(nullptr, host->borderColor());

  std::vector<TransactionRecord> transactions = CommittedTransactions();
  // Two calls, two commits: replacing a host takes no more transactions than adding the first one.
  ASSERT_EQ(2u, transactions.size());
  for (const TransactionRecord& transaction : transactions) {
    EXPECT_TRUE(transaction.on_main_thread);
    // With actions enabled, Core Animation would animate changes to the host, and the content
    // would be seen sliding or fading into place.
    EXPECT_TRUE(transaction.disables_actions);
    EXPECT_EQ(1u, transaction.depth);
  }
}

TEST_F(NsViewFunctionsTest, HostMovesToTheTopLeftCornerOfNewBounds) {
  const int64_t id = create_ns_view(0, 0, 100, 100);
  set_ns_view_layer(id, 5, false, 1.0f);
  // Posted behind the block that adds the host, so the host is already there when the bounds
  // change.
  set_ns_view_bounds(id, 30, 40, 200, 150);
  ASSERT_TRUE(WaitForMainQueue());
  ScopedTypeRef<CALayerHost*> host = LayerHostOf(id);
  ASSERT_TRUE(host);
  // The y value is the new height, 150. The view's own origin (30, 40) plays no part, because the
  // position is relative to the view's layer.
  EXPECT_EQ(CGPointMake(0, 150), host->position());
  MainThreadRef<IOSurfaceNSView*> view = ViewRef(id);
  EXPECT_EQ(NSMakeRect(30, 40, 200, 150), view->frame());
  EXPECT_TRUE(view->needsDisplay());
  // One transaction for the host, one for the move.
  std::vector<TransactionRecord> transactions = CommittedTransactions();
  ASSERT_EQ(2u, transactions.size());
  EXPECT_TRUE(transactions[1].disables_actions);
  // The change is the host's position. Moving the view itself does not count as a layer change, as
  // the case without a host shows, where the number is 0.
  EXPECT_EQ(1u, transactions[1].layer_changes);
}

TEST_F(NsViewFunctionsTest, ShowingMovesTheHostToTheTopLeftCorner) {
  const int64_t id = create_ns_view(0, 0, 100, 100);
  set_ns_view_layer(id, 5, false, 1.0f);
  MainThreadRef<NSView*> parent = NewParent();
  MainThreadRef<IOSurfaceNSView*> view = ViewRef(id);
  // Resized by AppKit, not through set_ns_view_bounds: the host stays where
  // it was until the view is shown.
  RunOnMainThread([&view] { view->setFrame(NSMakeRect(0, 0, 100, 70)); });
  ScopedTypeRef<CALayerHost*> host = LayerHostOf(id);
  ASSERT_TRUE(host);
  // Makes sure that the host really is out of place: it was put at y = 100 and the view is now 70
  // high. The y = 70 found at the end can then only come from showing the view.
  ASSERT_EQ(CGPointMake(0, 100), host->position());
  platform_testing::ClearTransactions();

  show_ns_view(HandleOf(parent.get()), id);
  ASSERT_TRUE(WaitForMainQueue());
  EXPECT_EQ(parent.get(), view->superview());
  EXPECT_EQ(CGPointMake(0, 70), host->position());
  std::vector<TransactionRecord> transactions = CommittedTransactions();
  ASSERT_EQ(1u, transactions.size());
  EXPECT_TRUE(transactions[0].on_main_thread);
  EXPECT_TRUE(transactions[0].disables_actions);
  EXPECT_EQ(1u, transactions[0].layer_changes);
}

TEST_F(NsViewFunctionsTest, WithoutAHostShowAndBoundsCommitAnEmptyTransaction) {
  MainThreadRef<NSView*> parent = NewParent();
  const int64_t id = create_ns_view(0, 0, 100, 100);
  // The holder exists and just has no host in it. This differs from an unregistered id, for which
  // the same calls commit no transaction at all.
  ASSERT_TRUE(HasLayerHostHolder(id));
  struct Case {
    const char* what;
    // The two lambdas have different types, so the table needs std::function to hold both.
    std::function<void()> call;
  } const cases[] = {
      {"show_ns_view", [&] { show_ns_view(HandleOf(parent.get()), id); }},
      {"set_ns_view_bounds", [id] { set_ns_view_bounds(id, 1, 2, 30, 40); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each case, so that the count of 1 below belongs to this call alone.
    platform_testing::ClearTransactions();
    c.call();
    ASSERT_TRUE(WaitForMainQueue());
    EXPECT_FALSE(LayerHostOf(id));
    std::vector<TransactionRecord> transactions = CommittedTransactions();
    ASSERT_EQ(1u, transactions.size());
    EXPECT_TRUE(transactions[0].on_main_thread);
    EXPECT_TRUE(transactions[0].disables_actions);
    EXPECT_EQ(0u, transactions[0].layer_changes);
  }
}

TEST_F(NsViewFunctionsTest,
       SetLayerRightAfterCreateOnAnotherThreadFindsHolder) {
  int64_t id = 0;
  {
    // Both blocks are queued before the main thread runs either.
    MainThreadPause pause;
    // The join orders the two calls: the block from create_ns_view is queued, and `id` is written,
    // before set_ns_view_layer uses them. It can return during the pause because creating a view
    // does not wait for the main thread.
    std::thread([&id] { id = create_ns_view(0, 0, 50, 60); }).join();
    set_ns_view_layer(id, 11, true, 1.0f);
  }
  ASSERT_TRUE(WaitForMainQueue());
  ScopedTypeRef<CALayerHost*> host = LayerHostOf(id);
  ASSERT_TRUE(host);
  EXPECT_EQ(11u, host->contextId());
  EXPECT_EQ(CGPointMake(0, 60), host->position());
}

TEST_F(NsViewFunctionsTest, UnhidingClearsTheLayersHiddenFlagOnTheMainThread) {
  const int64_t id = create_ns_view(0, 0, 10, 10);
  MainThreadRef<IOSurfaceNSView*> view = ViewRef(id);
  // A plain pointer is enough here, since `view` keeps the view, and with it the layer, alive.
  CALayer* layer = view->layer();
  RunOnMainThread([&] {
    view->setHidden(true);
    // Set directly on the layer, so that there is a flag for the unhiding to clear.
    layer->setHidden(true);
    view->setHidden(false);
    // Posted, not done yet: this block is still running.
    EXPECT_TRUE(layer->isHidden());
    // The pending block keeps the view alive.
    EXPECT_EQ(3u, view->retainCount());
  });
  ASSERT_TRUE(WaitForMainQueue());
  EXPECT_FALSE(layer->isHidden());
  // Back to the map's and the test's references: the block gave up its own once it had run.
  EXPECT_EQ(2u, view->retainCount());
}

}  // namespace
