// The display natives called as the VM calls them, on a real Java VM.

#include <jni.h>

#include <optional>
#include <string>
#include <vector>

#include "com_morvane_trellmoor_internal_ToolkitLibrary.h"
#include "gtest/gtest.h"
#include "java/test/embedded_java_vm.h"
#include "platform/appkit/ns_view.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/testing/main_thread.h"
#include "platform/testing/screens.h"
#include "platform/testing/windows.h"

using java_testing::EmbeddedJavaEnv;

namespace {

using platform_testing::MainThreadRef;
using platform_testing::ScopedScreens;

class DisplayNativesTest : public testing::Test {
 protected:
  void SetUp() override {
    env_ = EmbeddedJavaEnv();
    ASSERT_NE(nullptr, env_);
    ASSERT_EQ(JNI_OK, env_->PushLocalFrame(64));
  }
  void TearDown() override {
    if (env_) {
      EXPECT_FALSE(env_->ExceptionCheck());
      env_->PopLocalFrame(nullptr);
    }
  }

  std::string Text(jstring str) {
    if (!str) {
      return "<null>";
    }
    const char* chars = env_->GetStringUTFChars(str, nullptr);
    std::string text(chars);
    env_->ReleaseStringUTFChars(str, chars);
    return text;
  }
  std::string PrimaryDisplayId() {
    return Text(
        Java_com_morvane_trellmoor_internal_ToolkitLibrary_getPrimaryDisplayId(
            env_, nullptr));
  }
  std::string DisplayIdForWindow(NSView* view) {
    return Text(
        Java_com_morvane_trellmoor_internal_ToolkitLibrary_getDisplayIdForWindow(
            env_, nullptr, reinterpret_cast<jlong>(view)));
  }
  std::string DisplayIdForWindowAndScale(NSView* view, double scale) {
    return Text(
        Java_com_morvane_trellmoor_internal_ToolkitLibrary_getDisplayIdForWindowAndScale(
            env_, nullptr, reinterpret_cast<jlong>(view), scale));
  }
  double ScaleFactor(const char* text) {
    return Java_com_morvane_trellmoor_internal_ToolkitLibrary_getScaleFactorForDisplay(
        env_, nullptr, text ? env_->NewStringUTF(text) : nullptr);
  }

  JNIEnv* env_ = nullptr;

 private:
  ScopedAutoreleasePool pool_;
};

TEST_F(DisplayNativesTest, DisplayIdsAreUnsignedDecimalText) {
  struct Case {
    std::optional<uint32_t> number;
    const char* text;
  } cases[] = {
      {1, "1"},
      {0, "0"},
      {10, "10"},
      {2147483648u, "2147483648"},
      {4294967295u, "4294967295"},
      {std::nullopt, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ScopedScreens screens({{c.number, NSMakeRect(0, 0, 100, 100), 2.0}});
    EXPECT_EQ(c.text, PrimaryDisplayId());
    // The text of the primary display gives its factor back.
    EXPECT_EQ(2.0, ScaleFactor(PrimaryDisplayId().c_str()));
  }
  EXPECT_EQ("0", PrimaryDisplayId());  // no screen
}

TEST_F(DisplayNativesTest, WindowAndScaleIsTheWindowsDisplayId) {
  ScopedScreens screens({{7, NSMakeRect(0, 0, 1000, 800), 1.0},
                         {4294967295u, NSMakeRect(1000, 0, 1000, 800), 2.0}},
                        /*main_index=*/0);
  MainThreadRef<NSWindow*> on_second =
      platform_testing::NewWindow(NSMakeRect(1100, 100, 50, 50));
  MainThreadRef<NSWindow*> off_screen =
      platform_testing::NewWindow(NSMakeRect(9000, 9000, 50, 50));
  MainThreadRef<NSView*> outside(NSObject::alloc<NSView>(),
                                 OwnershipPolicy::kAssume);
  struct Case {
    const char* name;
    NSView* view;
    const char* text;
  } cases[] = {
      {"null view", nullptr, "7"},
      {"a view outside any window", outside.get(), "7"},
      {"a window off every screen", off_screen->contentView(), "7"},
      {"a window on the second screen", on_second->contentView(), "4294967295"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.text, DisplayIdForWindow(c.view));
    for (double scale : {0.0, 1.0, 2.0, -3.5}) {
      EXPECT_EQ(c.text, DisplayIdForWindowAndScale(c.view, scale));
    }
  }
}

TEST_F(DisplayNativesTest, ScaleFactorOfATextThatNamesNoDisplayIsTheMains) {
  ScopedScreens screens({{10, NSMakeRect(0, 0, 100, 100), 1.0},
                         {20, NSMakeRect(100, 0, 100, 100), 2.0},
                         {30, NSMakeRect(200, 0, 100, 100), 3.0}},
                        /*main_index=*/1);
  struct Case {
    const char* text;
    double factor;
  } cases[] = {
      {"10", 1.0},           {"30", 3.0},
      {"0030", 3.0},  // still the decimal digits of 30
      {"99", 2.0},    // no screen has it
      {nullptr, 2.0},        {"", 2.0},
      {"-10", 2.0},          {"+10", 2.0},
      {" 10", 2.0},          {"10 ", 2.0},
      {"10x", 2.0},          {"4294967306", 2.0},  // 2^32 + 10
      {"\xE2\x80\x8B", 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "null");
    EXPECT_EQ(c.factor, ScaleFactor(c.text));
  }
}

TEST_F(DisplayNativesTest, NoScreenGivesZeroAndNoFactor) {
  EXPECT_EQ("0", PrimaryDisplayId());
  EXPECT_EQ("0", DisplayIdForWindow(nullptr));
  EXPECT_EQ(0.0, ScaleFactor("0"));
  EXPECT_EQ(0.0, ScaleFactor("junk"));
}

}  // namespace
