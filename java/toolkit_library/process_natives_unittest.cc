// The process natives called as the VM calls them, on a real Java VM.

#include <jni.h>
#include <unistd.h>

#include <string>

#include "com_morvane_trellmoor_internal_ToolkitLibrary.h"
#include "gtest/gtest.h"
#include "java/test/embedded_java_vm.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/foundation/ns_array.h"
#include "platform/foundation/ns_number.h"
#include "platform/foundation/ns_string.h"
#include "platform/testing/entitlements.h"

using java_testing::EmbeddedJavaEnv;

namespace {

class ProcessNativesTest : public testing::Test {
 protected:
  void SetUp() override {
    env_ = EmbeddedJavaEnv();
    ASSERT_NE(nullptr, env_);
    ASSERT_EQ(JNI_OK, env_->PushLocalFrame(16));
  }
  void TearDown() override {
    if (env_) {
      EXPECT_FALSE(env_->ExceptionCheck());
      env_->PopLocalFrame(nullptr);
    }
  }

  // The UTF-16 units of getApplicationGroups(); "<null>" for null.
  std::u16string Groups() {
    jstring groups =
        Java_com_morvane_trellmoor_internal_ToolkitLibrary_getApplicationGroups(
            env_, nullptr);
    if (!groups) {
      return u"<null>";
    }
    std::u16string units(env_->GetStringLength(groups), u'\0');
    env_->GetStringRegion(groups, 0, static_cast<jsize>(units.size()),
                          reinterpret_cast<jchar*>(units.data()));
    return units;
  }

  JNIEnv* env_ = nullptr;
  ScopedAutoreleasePool pool_;
  platform_testing::ScopedEntitlements entitlements_;
};

TEST_F(ProcessNativesTest, ProcessIdIsThisProcesssPositiveId) {
  const jlong pid =
      Java_com_morvane_trellmoor_internal_ToolkitLibrary_getCurrentProcessId(
          env_, nullptr);
  EXPECT_GT(pid, 0);
  EXPECT_EQ(static_cast<jlong>(getpid()), pid);
}

TEST_F(ProcessNativesTest, ApplicationGroupsAreTextNeverNull) {
  EXPECT_EQ(u"", Groups());  // none at all
  NSObject* groups[] = {NSString::stringWithUTF8String("TEAM.group.one"),
                        NSString::stringWithUTF8String("TEAM.group.two")};
  platform_testing::SetEntitlement("com.apple.security.application-groups",
                                   NSArray::arrayWithObjects(groups, 2));
  EXPECT_EQ(u"TEAM.group.one\nTEAM.group.two", Groups());
  platform_testing::SetEntitlement("com.apple.security.application-groups",
                                   NSArray::arrayWithObjects(nullptr, 0));
  EXPECT_EQ(u"", Groups());
  EXPECT_EQ(0u, platform_testing::LiveSecTaskCount());
}

TEST_F(ProcessNativesTest, SandboxFlag) {
  struct Case {
    const char* name;
    const NSObject* value;
    jboolean expected;
  } cases[] = {
      {"absent", nullptr, JNI_FALSE},
      {"true", kCFBooleanTrue, JNI_TRUE},
      {"false", kCFBooleanFalse, JNI_FALSE},
      {"a number", NSNumber::numberWithInt(1), JNI_FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform_testing::SetEntitlement("com.apple.security.app-sandbox", c.value);
    EXPECT_EQ(
        c.expected,
        Java_com_morvane_trellmoor_internal_ToolkitLibrary_isInAppleSandbox(
            env_, nullptr));
  }
}

}  // namespace
