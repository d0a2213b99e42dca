// ScopedLocalRef on a real Java VM; the thread's DeleteLocalRef is watched
// through its function table.

#include "java/runtime/scoped_local_ref.h"

#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "java/test/embedded_java_vm.h"
#include "java/test/jni_interception.h"

using java_testing::EmbeddedJavaEnv;
using java_testing::ScopedJniInterception;

namespace {

std::vector<jobject> g_deleted;

void WatchDeleteLocalRef(JNINativeInterface_& table) {
  table.DeleteLocalRef = [](JNIEnv* env, jobject ref) {
    g_deleted.push_back(ref);
    ScopedJniInterception::Original().DeleteLocalRef(env, ref);
  };
}

class ScopedLocalRefTest : public testing::Test {
 protected:
  void SetUp() override {
    env_ = EmbeddedJavaEnv();
    ASSERT_NE(nullptr, env_);
    ASSERT_EQ(JNI_OK, env_->PushLocalFrame(16));
    g_deleted.clear();
  }
  void TearDown() override {
    if (env_) {
      env_->PopLocalFrame(nullptr);
    }
  }

  jstring NewString() { return env_->NewStringUTF("held"); }

  JNIEnv* env_ = nullptr;
};

TEST_F(ScopedLocalRefTest, DeletesEachReferenceOnceWithItsEnvironment) {
  jstring first = NewString();
  jstring second = NewString();
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, second);
  ScopedJniInterception watch(env_, WatchDeleteLocalRef);
  {
    ScopedLocalRef<jstring> held(env_, first);
    EXPECT_EQ(first, held.get());
    EXPECT_TRUE(g_deleted.empty());
    // Moved: the new holder deletes it, the old one nothing.
    ScopedLocalRef<jstring> moved(std::move(held));
    EXPECT_FALSE(held);
    EXPECT_EQ(first, moved.get());
    moved.reset(second);
    EXPECT_EQ(std::vector<jobject>{first}, g_deleted);
  }
  EXPECT_EQ((std::vector<jobject>{first, second}), g_deleted);
}

TEST_F(ScopedLocalRefTest, ReleasedAndNullReferencesAreNotDeleted) {
  jstring kept = NewString();
  ASSERT_NE(nullptr, kept);
  ScopedJniInterception watch(env_, WatchDeleteLocalRef);
  {
    ScopedLocalRef<jstring> held(env_, kept);
    EXPECT_EQ(kept, held.release());
    ScopedLocalRef<jclass> none(env_, nullptr);
    EXPECT_FALSE(none);
  }
  EXPECT_TRUE(g_deleted.empty());
  // Still a live reference of this frame.
  EXPECT_EQ(JNILocalRefType, env_->GetObjectRefType(kept));
}

TEST_F(ScopedLocalRefTest, MoveAssignmentDeletesTheTargetsReferenceFirst) {
  jstring from_ref = NewString();
  jstring to_ref = NewString();
  ScopedJniInterception watch(env_, WatchDeleteLocalRef);
  {
    ScopedLocalRef<jstring> from(env_, from_ref);
    ScopedLocalRef<jstring> to(env_, to_ref);
    to = std::move(from);
    EXPECT_EQ(std::vector<jobject>{to_ref}, g_deleted);
    EXPECT_EQ(from_ref, to.get());
  }
  EXPECT_EQ((std::vector<jobject>{to_ref, from_ref}), g_deleted);
}

}  // namespace
