/*
 * Reads view state for tests and checks the threading counters after each one. The layer-host
 * readers run on the main thread because g_layer_hosts has no lock. ViewRef works on the calling
 * thread, under RetainNsView's lock.
 */
#include "native/views/testing/views_test.h"

#include "native/views/layer_host_holder.h"
#include "native/views/view_registry.h"
#include "platform/foundation/ns_geometry.h"
#include "platform/testing/appkit.h"
#include "platform/testing/main_thread.h"
#include "platform/testing/transactions.h"

using platform_testing::MainThreadRef;
using platform_testing::RunOnMainThread;

namespace native_testing {

void ViewsTest::TearDown() {
  // A failed wait ends TearDown here, so the counters are not read while blocks may still be
  // pending.
  ASSERT_TRUE(platform_testing::WaitForMainQueue());
  EXPECT_EQ(0u, platform_testing::ViewChangesOffMainThread());
  EXPECT_EQ(0u, platform_testing::ViewDeallocationsOffMainThread());
  EXPECT_EQ(0u, platform_testing::OpenTransactions());
  EXPECT_EQ(0u, platform_testing::UnmatchedCommits());
}

bool ViewsTest::HasLayerHostHolder(int64_t view_id) {
  bool found = false;
  RunOnMainThread([&] { found = FindLayerHostHolder(view_id) != nullptr; });
  return found;
}

size_t ViewsTest::LayerHostHolderCount() {
  size_t count = 0;
  RunOnMainThread([&] { count = g_layer_hosts->size(); });
  return count;
}

ScopedTypeRef<CALayerHost*> ViewsTest::LayerHostOf(int64_t view_id) {
  ScopedTypeRef<CALayerHost*> host;
  RunOnMainThread([&] {
    if (LayerHostHolder* holder = FindLayerHostHolder(view_id)) {
      // Retained within the block, since a later main-queue block may make the holder release its
      // host.
      host.reset(holder->layer_host(), OwnershipPolicy::kRetain);
    }
  });
  return host;
}

MainThreadRef<IOSurfaceNSView*> ViewsTest::ViewRef(int64_t view_id) {
  // The temporary from RetainNsView lasts until the end of the full expression, so the view stays
  // held while MainThreadRef takes its own reference.
  return MainThreadRef<IOSurfaceNSView*>(RetainNsView(view_id).get(),
                                         OwnershipPolicy::kRetain);
}

MainThreadRef<NSView*> ViewsTest::NewParent() {
  NSView* parent = NSObject::alloc<NSView>();
  parent->initWithFrame(NSMakeRect(0, 0, 800, 600));
  return MainThreadRef<NSView*>(parent, OwnershipPolicy::kAssume);
}

int64_t ViewsTest::HandleOf(NSView* view) {
  // The handle holds no reference: keep the parent alive until show_ns_view's block has run.
  return reinterpret_cast<int64_t>(view);
}

}  // namespace native_testing
