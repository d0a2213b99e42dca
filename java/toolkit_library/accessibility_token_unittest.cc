// Token conversions and List reads on a real Java VM.

#include "java/toolkit_library/accessibility_token.h"

#include <stdint.h>

#include <vector>

#include "gtest/gtest.h"
#include "java/test/embedded_java_vm.h"
#include "java/test/java_objects.h"
#include "java/test/jni_interception.h"

using java_testing::EmbeddedJavaEnv;
using java_testing::ScopedJniInterception;

namespace {

class AccessibilityTokenTest : public testing::Test {
 protected:
  void SetUp() override {
    env_ = EmbeddedJavaEnv();
    ASSERT_NE(nullptr, env_);
    ASSERT_EQ(JNI_OK, env_->PushLocalFrame(64));
  }
  void TearDown() override {
    if (env_) {
      env_->PopLocalFrame(nullptr);
    }
  }

  // A java.util.ArrayList of `elements`.
  jobject NewList(const std::vector<jobject>& elements) {
    return java_testing::NewList(env_, elements);
  }
  jobject Integer(jint value) {
    jclass integer_class = env_->FindClass("java/lang/Integer");
    jobject integer = env_->CallStaticObjectMethod(
        integer_class,
        env_->GetStaticMethodID(integer_class, "valueOf",
                                "(I)Ljava/lang/Integer;"),
        value);
    EXPECT_FALSE(env_->ExceptionCheck());
    return integer;
  }

  JNIEnv* env_ = nullptr;
};

TEST_F(AccessibilityTokenTest, ALongListIsReadWhole) {
  // More elements than a native frame holds references by default.
  ASSERT_EQ(JNI_OK, env_->EnsureLocalCapacity(1000));
  std::vector<jobject> elements;
  std::vector<int32_t> expected;
  for (jint i = 0; i < 300; ++i) {
    elements.push_back(Integer(i));
    expected.push_back(i);
  }
  jobject list = NewList(elements);
  for (jobject element : elements) {
    env_->DeleteLocalRef(element);
  }
  ASSERT_EQ(JNI_OK, env_->PushLocalFrame(16));
  EXPECT_EQ(expected, TokenValuesOfList(env_, list));
  env_->PopLocalFrame(nullptr);
}

TEST_F(AccessibilityTokenTest, BytesGoOutWithoutSignExtension) {
  const uint8_t bytes[] = {0, 255, 128, 1};
  struct Case {
    int32_t length;
    std::vector<jint> ints;
  } cases[] = {{3, {0, 255, 128}}, {4, {0, 255, 128, 1}}, {0, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    jintArray array = IntArrayOfToken(env_, bytes, c.length);
    ASSERT_TRUE(array);
    ASSERT_EQ(c.length, env_->GetArrayLength(array));
    std::vector<jint> ints(c.length);
    env_->GetIntArrayRegion(array, 0, c.length, ints.data());
    EXPECT_EQ(c.ints, ints);
  }
  EXPECT_EQ(nullptr, IntArrayOfToken(env_, nullptr, 3));
}

TEST_F(AccessibilityTokenTest, ListValuesComeInInOrder) {
  struct Case {
    const char* name;
    jobject list;
    std::optional<std::vector<int32_t>> values;
  } cases[] = {
      {"[1, 2, 3]", NewList({Integer(1), Integer(2), Integer(3)}),
       std::vector<int32_t>{1, 2, 3}},
      {"values beyond a byte", NewList({Integer(-1), Integer(256)}),
       std::vector<int32_t>{-1, 256}},
      {"empty", NewList({}), std::vector<int32_t>{}},
      {"null list", nullptr, std::vector<int32_t>{}},
      {"a null element", NewList({Integer(1), nullptr}), std::nullopt},
      {"a String element", NewList({env_->NewStringUTF("1")}), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.values, TokenValuesOfList(env_, c.list));
    EXPECT_FALSE(env_->ExceptionCheck());
  }
}

// A get() that throws, as a list changed by another thread may.
TEST_F(AccessibilityTokenTest, AnExceptionFromTheListStopsTheRead) {
  jobject list = NewList({Integer(1), Integer(2)});
  static int object_calls;
  object_calls = 0;
  std::optional<std::vector<int32_t>> values;
  {
    ScopedJniInterception interception(env_, [](JNINativeInterface_& table) {
      table.CallObjectMethodV = [](JNIEnv* env, jobject, jmethodID,
                                   va_list) -> jobject {
        ++object_calls;
        const JNINativeInterface_& vm = ScopedJniInterception::Original();
        vm.ThrowNew(
            env, vm.FindClass(env, "java/util/ConcurrentModificationException"),
            "changed");
        return nullptr;
      };
    });
    values = TokenValuesOfList(env_, list);
  }
  EXPECT_EQ(std::nullopt, values);
  EXPECT_EQ(1, object_calls);
  ASSERT_TRUE(env_->ExceptionCheck());
  env_->ExceptionClear();
}

}  // namespace
