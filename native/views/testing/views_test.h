// Test support for the view and frame functions: a fixture that checks the
// main-thread rules after every test, and main-thread readers of the
// layer-host map.

#ifndef NATIVE_VIEWS_TESTING_VIEWS_TEST_H_
#define NATIVE_VIEWS_TESTING_VIEWS_TEST_H_

#include <stddef.h>
#include <stdint.h>

#include "gtest/gtest.h"
#include "native/views/io_surface_ns_view.h"
#include "platform/appkit/ns_view.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/foundation/scoped_typeref.h"
#include "platform/quartz_core/ca_layer_host.h"
#include "platform/testing/main_thread.h"

namespace native_testing {

// Each test runs in a process of its own, so view ids start at 1 and the maps
// start empty. TearDown waits for the main queue and then expects that no
// view was changed or deallocated off the main thread and that every
// transaction was committed on the thread that began it. The test's own
// references to views release on the main thread (MainThreadRef), so that
// they are never what deallocates a view elsewhere.
class ViewsTest : public testing::Test {
 protected:
  void TearDown() override;

  // Whether g_layer_hosts holds a holder for `view_id`, and how many it
  // holds; read on the main thread after the blocks posted so far.
  static bool HasLayerHostHolder(int64_t view_id);
  static size_t LayerHostHolderCount();
  // The layer host of the holder of `view_id`, retained; null when there is
  // no holder or no host.
  static ScopedTypeRef<CALayerHost*> LayerHostOf(int64_t view_id);

  // The registered view of `view_id`, retained; null when there is none.
  static platform_testing::MainThreadRef<IOSurfaceNSView*> ViewRef(
      int64_t view_id);
  // A new plain view to be a parent, and its handle for show_ns_view.
  static platform_testing::MainThreadRef<NSView*> NewParent();

  static int64_t HandleOf(NSView* view);

 private:
  ScopedAutoreleasePool pool_;
};

}  // namespace native_testing

#endif  // NATIVE_VIEWS_TESTING_VIEWS_TEST_H_
