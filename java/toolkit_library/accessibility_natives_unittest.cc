// The accessibility natives called as the VM calls them, on a real Java VM:
// tokens as int[] out and List<Integer> in, announcements through UTF-16.

#include <jni.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "com_morvane_trellmoor_internal_ToolkitLibrary.h"
#include "gtest/gtest.h"
#include "java/test/embedded_java_vm.h"
#include "native/toolkit.h"
#include "native/views/testing/views_test.h"
#include "platform/appkit/accessibility_notifications.h"
#include "platform/appkit/ns_accessibility.h"
#include "platform/appkit/ns_accessibility_remote_ui_element.h"
#include "platform/foundation/ns_string.h"
#include "platform/testing/accessibility.h"
#include "platform/testing/main_thread.h"
#include "platform/testing/windows.h"

using java_testing::EmbeddedJavaEnv;
using native_testing::ViewsTest;

namespace {

using platform_testing::MainThreadRef;

class AccessibilityNativesTest : public ViewsTest {
 protected:
  void SetUp() override {
    env_ = EmbeddedJavaEnv();
    ASSERT_NE(nullptr, env_);
    ASSERT_EQ(JNI_OK, env_->PushLocalFrame(64));
  }
  void TearDown() override {
    ASSERT_TRUE(platform_testing::WaitForMainQueue());
    if (env_) {
      EXPECT_FALSE(env_->ExceptionCheck());
      env_->PopLocalFrame(nullptr);
    }
    ViewsTest::TearDown();
    platform_testing::CloseAllWindows();
  }

  MainThreadRef<NSView*> NewViewIn(NSWindow* window) {
    MainThreadRef<NSView*> view = NewParent();
    platform_testing::RunOnMainThread(
        [&] { window->contentView()->addSubview(view.get()); });
    return view;
  }
  jobject NewIntegerList(const std::vector<jint>& values) {
    jclass list_class = env_->FindClass("java/util/ArrayList");
    jobject list = env_->NewObject(
        list_class, env_->GetMethodID(list_class, "<init>", "()V"));
    EXPECT_FALSE(env_->ExceptionCheck());
    jmethodID add =
        env_->GetMethodID(list_class, "add", "(Ljava/lang/Object;)Z");
    jclass integer_class = env_->FindClass("java/lang/Integer");
    jmethodID value_of = env_->GetStaticMethodID(integer_class, "valueOf",
                                                 "(I)Ljava/lang/Integer;");
    for (jint value : values) {
      jobject integer =
          env_->CallStaticObjectMethod(integer_class, value_of, value);
      EXPECT_FALSE(env_->ExceptionCheck());
      env_->CallBooleanMethod(list, add, integer);
      EXPECT_FALSE(env_->ExceptionCheck());
    }
    return list;
  }

  JNIEnv* env_ = nullptr;
};

TEST_F(AccessibilityNativesTest, TokensGoOutAsUnsignedInts) {
  MainThreadRef<NSWindow*> window =
      platform_testing::NewWindow(NSMakeRect(0, 0, 100, 100));
  MainThreadRef<NSView*> view = NewViewIn(window.get());
  uint32_t length = 0;
  const uint8_t* bytes = get_accessibility_node(HandleOf(view.get()), &length);
  ASSERT_TRUE(bytes);
  jintArray token =
      Java_com_morvane_trellmoor_internal_ToolkitLibrary_getAccessibilityNode(
          env_, nullptr, HandleOf(view.get()));
  ASSERT_TRUE(token);
  ASSERT_EQ(static_cast<jsize>(length), env_->GetArrayLength(token));
  std::vector<jint> ints(length);
  env_->GetIntArrayRegion(token, 0, static_cast<jsize>(length), ints.data());
  EXPECT_EQ(std::vector<jint>(bytes, bytes + length), ints);

  // No token for a view in no window, or for no view.
  MainThreadRef<NSView*> outside = NewParent();
  EXPECT_EQ(
      nullptr,
      Java_com_morvane_trellmoor_internal_ToolkitLibrary_getAccessibilityNode(
          env_, nullptr, HandleOf(outside.get())));
  EXPECT_EQ(
      nullptr,
      Java_com_morvane_trellmoor_internal_ToolkitLibrary_getAccessibilityNode(
          env_, nullptr, 0));
}

TEST_F(AccessibilityNativesTest, TokensComeInAsTheListsValues) {
  MainThreadRef<NSWindow*> window =
      platform_testing::NewWindow(NSMakeRect(0, 0, 100, 100));
  MainThreadRef<NSView*> view = NewViewIn(window.get());
  struct Case {
    const char* name;
    std::vector<jint> values;
    std::vector<uint8_t> token;
  } cases[] = {
      {"[1, 2, 3]", {1, 2, 3}, {1, 2, 3}},
      {"the low byte of each", {255, -1, 256}, {0xFF, 0xFF, 0x00}},
      {"empty", {}, {}},
  };
  jint pid = 500;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Java_com_morvane_trellmoor_internal_ToolkitLibrary_addAccessibilityNode(
        env_, nullptr, HandleOf(view.get()), NewIntegerList(c.values), ++pid);
    ASSERT_TRUE(platform_testing::WaitForMainQueue());
    std::vector<NSAccessibilityRemoteUIElement*> elements =
        platform_testing::RemoteAccessibilityElements();
    ASSERT_FALSE(elements.empty());
    EXPECT_EQ(c.token, elements.back()->token());
    EXPECT_EQ(pid, platform_testing::RegisteredRemoteUIProcesses().back());
  }
  // A list with a null element registers nothing.
  const size_t made = platform_testing::RemoteAccessibilityElements().size();
  jobject list = NewIntegerList({1});
  jclass list_class = env_->FindClass("java/util/ArrayList");
  env_->CallBooleanMethod(
      list, env_->GetMethodID(list_class, "add", "(Ljava/lang/Object;)Z"),
      nullptr);
  ASSERT_FALSE(env_->ExceptionCheck());
  Java_com_morvane_trellmoor_internal_ToolkitLibrary_addAccessibilityNode(
      env_, nullptr, HandleOf(view.get()), list, 9);
  ASSERT_TRUE(platform_testing::WaitForMainQueue());
  EXPECT_EQ(made, platform_testing::RemoteAccessibilityElements().size());

  Java_com_morvane_trellmoor_internal_ToolkitLibrary_activateAccessibilityNode(
      env_, nullptr, HandleOf(view.get()));
  Java_com_morvane_trellmoor_internal_ToolkitLibrary_deactivateAccessibilityNode(
      env_, nullptr, HandleOf(view.get()));
  Java_com_morvane_trellmoor_internal_ToolkitLibrary_removeAccessibilityNode(
      env_, nullptr, HandleOf(view.get()));
}

TEST_F(AccessibilityNativesTest, AnnouncementsArriveWhole) {
  struct Case {
    const char* name;
    std::u16string text;
  } cases[] = {
      {"ASCII", u"Saved"},
      {"an emoji", u"Saved \U0001F600"},
      {"CJK extension B", u"\U00020000"},
      {"a lone surrogate", u"a\xD83D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before =
        platform_testing::PostedAccessibilityNotifications().size();
    Java_com_morvane_trellmoor_internal_ToolkitLibrary_postAccessibilityAnnouncement(
        env_, nullptr, 0,
        env_->NewString(reinterpret_cast<const jchar*>(c.text.data()),
                        static_cast<jsize>(c.text.size())));
    std::vector<AccessibilityNotificationRecord> posted =
        platform_testing::PostedAccessibilityNotifications();
    ASSERT_EQ(before + 1, posted.size());
    auto* text = dynamic_cast<NSString*>(
        posted.back().user_info->objectForKey(NSAccessibilityAnnouncementKey));
    ASSERT_NE(nullptr, text);
    std::u16string announced;
    for (NSUInteger i = 0; i < text->length(); ++i) {
      announced.push_back(text->characterAtIndex(i));
    }
    std::u16string expected = c.text;
    if (c.text == u"a\xD83D") {
      expected = u"a\uFFFD";
    }
    EXPECT_EQ(expected, announced);
  }
  // A null text announces nothing.
  const size_t before =
      platform_testing::PostedAccessibilityNotifications().size();
  Java_com_morvane_trellmoor_internal_ToolkitLibrary_postAccessibilityAnnouncement(
      env_, nullptr, 0, nullptr);
  EXPECT_EQ(before,
            platform_testing::PostedAccessibilityNotifications().size());
}

}  // namespace
