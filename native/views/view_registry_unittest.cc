// The view registry's references for finders off the main thread.

#include "native/views/view_registry.h"

#include <optional>

#include "gtest/gtest.h"
#include "native/toolkit.h"
#include "native/views/testing/views_test.h"
#include "platform/testing/appkit.h"
#include "platform/testing/main_thread.h"

using native_testing::ViewsTest;

namespace {

using platform_testing::MainThreadPause;
using platform_testing::MainThreadRef;
using platform_testing::RunOnMainThread;
using platform_testing::WaitForMainQueue;

using ViewRegistryTest = ViewsTest;

TEST_F(ViewRegistryTest, UnregisteredIdsGiveNoView) {
  const int64_t deleted = create_ns_view(0, 0, 10, 10);
  delete_ns_view(deleted);
  for (int64_t id : {deleted, int64_t{0}, int64_t{99}}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(RetainNsView(id));
  }
}

TEST_F(ViewRegistryTest, AReferenceToARegisteredViewIsDroppedAtOnce) {
  const int64_t id = create_ns_view(0, 0, 10, 10);
  MainThreadRef<IOSurfaceNSView*> view = ViewRef(id);
  {
    RetainedNsView retained = RetainNsView(id);
    EXPECT_EQ(view.get(), retained.get());
    EXPECT_EQ(3u, view->retainCount());  // map, test, retained
    RetainedNsView copy = retained;
    EXPECT_EQ(4u, view->retainCount());
  }
  EXPECT_EQ(2u, view->retainCount());
  RunOnMainThread([&view, id] {
    RetainedNsView retained = RetainNsView(id);
    EXPECT_EQ(3u, view->retainCount());
  });
  EXPECT_EQ(2u, view->retainCount());
}

TEST_F(ViewRegistryTest,
       TheLastReferenceOfADeletedViewIsDroppedOnTheMainThread) {
  // No reference of the test's own: only the layer is kept, to see when the
  // view goes.
  const int64_t id = create_ns_view(0, 0, 10, 10);
  ScopedTypeRef<CALayer*> layer(ViewRef(id)->layer(), OwnershipPolicy::kRetain);
  std::optional<RetainedNsView> retained(RetainNsView(id));
  delete_ns_view(id);
  ASSERT_TRUE(WaitForMainQueue());
  // The clean-up dropped the map's reference: this one is the last.
  EXPECT_EQ(1u, (*retained)->retainCount());
  {
    MainThreadPause pause;
    retained.reset();
    // Handed to the main thread, which is held: the view still lives.
    EXPECT_EQ(2u, layer->retainCount());
  }
  ASSERT_TRUE(WaitForMainQueue());
  EXPECT_EQ(1u, layer->retainCount());
  EXPECT_EQ(0u, platform_testing::ViewDeallocationsOffMainThread());
}

TEST_F(ViewRegistryTest, AnUnretainedViewIsFoundOnlyOnTheMainThread) {
  const int64_t id = create_ns_view(0, 0, 10, 10);
  MainThreadRef<IOSurfaceNSView*> view = ViewRef(id);
  IOSurfaceNSView* found = nullptr;
  RunOnMainThread([&found, id] { found = FindNsViewOnMainThread(id); });
  EXPECT_EQ(view.get(), found);
  EXPECT_DEATH(FindNsViewOnMainThread(id), "");
}

}  // namespace
