// The view and frame natives called as the VM calls them, with argument
// values that only native callers can pass (a jboolean other than 0 and 1).

#include <jni.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "com_morvane_trellmoor_internal_ToolkitLibrary.h"
#include "gtest/gtest.h"
#include "java/test/embedded_java_vm.h"
#include "native/shared_memory/testing/scoped_shm_object.h"
#include "native/views/testing/views_test.h"
#include "platform/io_surface/io_surface.h"
#include "platform/testing/main_thread.h"
#include "platform/testing/surfaces.h"

using java_testing::EmbeddedJavaEnv;
using native_testing::CountingBytes;
using native_testing::ScopedShmObject;
using native_testing::ViewsTest;

namespace {

using platform_testing::MainThreadRef;
using platform_testing::WaitForMainQueue;

class ViewNativesTest : public ViewsTest {
 protected:
  void SetUp() override {
    env_ = EmbeddedJavaEnv();
    ASSERT_NE(nullptr, env_);
  }

  jlong NewView() {
    return Java_com_morvane_trellmoor_internal_ToolkitLibrary_createNsView(
        env_, nullptr, 0, 0, 64, 32);
  }

  // A send right, with one user reference, to a new 4 x 2 surface.
  static mach_port_t NewSurfacePort() {
    ScopedTypeRef<IOSurfaceRef> surface = platform_testing::NewIOSurface(4, 2);
    return surface ? IOSurfaceCreateMachPort(surface.get()) : MACH_PORT_NULL;
  }

  // The memory id of a new 64 x 32 frame, which the fixture removes.
  jlong OpenFrame() {
    frames_.push_back(
        std::make_unique<ScopedShmObject>("frame", CountingBytes(64 * 32 * 4)));
    EXPECT_TRUE(frames_.back()->created());
    jstring name = env_->NewStringUTF(frames_.back()->c_name());
    return Java_com_morvane_trellmoor_internal_ToolkitLibrary_openMemory(
        env_, nullptr, name, frames_.back()->size());
  }

  JNIEnv* env_ = nullptr;

 private:
  std::vector<std::unique_ptr<ScopedShmObject>> frames_;
};

TEST_F(ViewNativesTest, EachViewNativeReachesItsFunctionInArgumentOrder) {
  MainThreadRef<NSView*> parent = NewParent();
  const jlong id = NewView();
  MainThreadRef<IOSurfaceNSView*> view = ViewRef(id);
  ASSERT_TRUE(view);
  EXPECT_EQ(NSMakeRect(0, 0, 64, 32), view->frame());

  // The parent comes first.
  Java_com_morvane_trellmoor_internal_ToolkitLibrary_showNsView(
      env_, nullptr, HandleOf(parent.get()), id);
  Java_com_morvane_trellmoor_internal_ToolkitLibrary_setNsViewBounds(
      env_, nullptr, id, 1, 2, 30, 40);
  ASSERT_TRUE(WaitForMainQueue());
  EXPECT_EQ(parent.get(), view->superview());
  EXPECT_EQ(NSMakeRect(1, 2, 30, 40), view->frame());

  Java_com_morvane_trellmoor_internal_ToolkitLibrary_hideNsView(env_, nullptr,
                                                                id);
  ASSERT_TRUE(WaitForMainQueue());
  EXPECT_EQ(nullptr, view->superview());

  Java_com_morvane_trellmoor_internal_ToolkitLibrary_deleteNsView(env_, nullptr,
                                                                  id);
  EXPECT_FALSE(ViewRef(id));
}

TEST_F(ViewNativesTest, AContextIdIsPassedAsItsUnsigned32Bits) {
  struct Case {
    jint java;
    uint32_t passed;
  } const cases[] = {
      {-1, 0xFFFFFFFFu},
      {INT32_MIN, 0x80000000u},
      {INT32_MAX, 0x7FFFFFFFu},
      {7, 7u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.java);
    const jlong id = NewView();
    Java_com_morvane_trellmoor_internal_ToolkitLibrary_setNsViewLayer(
        env_, nullptr, id, c.java, JNI_FALSE, 1.0f);
    ASSERT_TRUE(WaitForMainQueue());
    ScopedTypeRef<CALayerHost*> host = LayerHostOf(id);
    ASSERT_TRUE(host);
    EXPECT_EQ(c.passed, host->contextId());
  }
}

TEST_F(ViewNativesTest, AnyNonZeroBooleanIsTrue) {
  const jlong memory_id = OpenFrame();
  ASSERT_NE(0, memory_id);

  // Each native that takes a border flag, with each value a native caller
  // might pass.
  struct Native {
    const char* name;
    void (*call)(JNIEnv* env, jlong view_id, jlong memory_id, jboolean border);
    bool sets_contents;
  } const natives[] = {
      {"setNsViewLayer",
       [](JNIEnv* env, jlong view_id, jlong, jboolean border) {
         Java_com_morvane_trellmoor_internal_ToolkitLibrary_setNsViewLayer(
             env, nullptr, view_id, 5, border, 1.0f);
       },
       false},
      {"setNsViewSurface",
       [](JNIEnv* env, jlong view_id, jlong, jboolean border) {
         Java_com_morvane_trellmoor_internal_ToolkitLibrary_setNsViewSurface(
             env, nullptr, view_id, NewSurfacePort(), border, 1.0f);
       },
       true},
      {"updateSurface",
       [](JNIEnv* env, jlong view_id, jlong memory_id, jboolean border) {
         Java_com_morvane_trellmoor_internal_ToolkitLibrary_updateSurface(
             env, nullptr, view_id, 64, 32, memory_id, border, 1.0f);
       },
       true},
  };
  for (const Native& native : natives) {
    for (int value : {0, 1, 2, 0x80, 0xFF}) {
      SCOPED_TRACE(std::string(native.name) + " " + std::to_string(value));
      const jlong id = NewView();
      native.call(env_, id, memory_id, static_cast<jboolean>(value));
      ASSERT_TRUE(WaitForMainQueue());
      MainThreadRef<IOSurfaceNSView*> view = ViewRef(id);
      ASSERT_TRUE(view);
      // The call took effect, border or not.
      EXPECT_EQ(native.sets_contents, view->layer()->contents() != nullptr);
      EXPECT_EQ(value != 0 ? 1.0 : 0.0, view->layer()->borderWidth());
    }
  }
  Java_com_morvane_trellmoor_internal_ToolkitLibrary_closeMemory(env_, nullptr,
                                                                 memory_id);
}

TEST_F(ViewNativesTest, ScalesArePassedUnchanged) {
  const jlong memory_id = OpenFrame();
  ASSERT_NE(0, memory_id);
  const jlong shown_frame = NewView();
  Java_com_morvane_trellmoor_internal_ToolkitLibrary_updateSurface(
      env_, nullptr, shown_frame, 64, 32, memory_id, JNI_FALSE, 2.5f);
  const jlong shown_surface = NewView();
  Java_com_morvane_trellmoor_internal_ToolkitLibrary_setNsViewSurface(
      env_, nullptr, shown_surface, NewSurfacePort(), JNI_FALSE, 0.75f);
  ASSERT_TRUE(WaitForMainQueue());
  EXPECT_EQ(2.5, ViewRef(shown_frame)->layer()->contentsScale());
  EXPECT_EQ(0.75, ViewRef(shown_surface)->layer()->contentsScale());
  Java_com_morvane_trellmoor_internal_ToolkitLibrary_closeMemory(env_, nullptr,
                                                                 memory_id);
}

}  // namespace
