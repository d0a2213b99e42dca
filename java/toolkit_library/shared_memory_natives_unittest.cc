// The pixel-copy natives called with a real Java VM's environment, where a
// test has to act in the middle of a copy.

#include <jni.h>
#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include "com_morvane_trellmoor_internal_ToolkitLibrary.h"
#include "gtest/gtest.h"
#include "java/test/embedded_java_vm.h"
#include "java/test/jni_interception.h"
#include "native/shared_memory/testing/scoped_shm_object.h"

using java_testing::EmbeddedJavaEnv;
using java_testing::ScopedAttachedThread;
using java_testing::ScopedJniInterception;
using native_testing::CountingBytes;
using native_testing::ScopedShmObject;
using native_testing::ShmObjectExists;

namespace {

constexpr jint kWidth = 16;
constexpr jint kHeight = 8;

// What the test does when the copy writes its first row.
struct FirstRowHook {
  jlong memory_id = 0;
  std::string name;
  int rows = 0;
  bool closed = false;
  bool name_kept_during_copy = false;
};
FirstRowHook g_hook;

// Closes the memory id on another Java thread once the first row is written,
// and waits for that close to return before the copy goes on.
void CloseAfterTheFirstRow(JNINativeInterface_& table) {
  table.SetIntArrayRegion = [](JNIEnv* env, jintArray array, jsize start,
                               jsize length, const jint* pixels) {
    ScopedJniInterception::Original().SetIntArrayRegion(env, array, start,
                                                        length, pixels);
    if (g_hook.rows++ == 0) {
      std::thread closer([] {
        ScopedAttachedThread attached;
        if (attached.env()) {
          Java_com_morvane_trellmoor_internal_ToolkitLibrary_closeMemory(
              attached.env(), nullptr, g_hook.memory_id);
          g_hook.closed = true;
        }
      });
      closer.join();
      g_hook.name_kept_during_copy = ShmObjectExists(g_hook.name);
    }
  };
}

TEST(SharedMemoryNativesTest, ACloseOnAnotherJavaThreadWaitsForTheCopy) {
  JNIEnv* env = EmbeddedJavaEnv();
  ASSERT_NE(nullptr, env);
  ScopedShmObject object("close-during-copy",
                         CountingBytes(kWidth * kHeight * 4));
  ASSERT_TRUE(object.created());
  jstring name = env->NewStringUTF(object.c_name());
  jlong id = Java_com_morvane_trellmoor_internal_ToolkitLibrary_openMemory(
      env, nullptr, name, object.size());
  ASSERT_NE(0, id);
  g_hook.memory_id = id;
  g_hook.name = object.name();
  jintArray array = env->NewIntArray(kWidth * kHeight);
  ASSERT_NE(nullptr, array);

  {
    ScopedJniInterception hook(env, CloseAfterTheFirstRow);
    Java_com_morvane_trellmoor_internal_ToolkitLibrary_updatePixelInts(
        env, nullptr, id, 0, 0, kWidth, kHeight, kWidth, array);
  }
  ASSERT_TRUE(g_hook.closed);
  // Every row came from the segment, which stayed mapped and named until
  // the copy returned.
  EXPECT_EQ(kHeight, g_hook.rows);
  EXPECT_TRUE(g_hook.name_kept_during_copy);
  EXPECT_FALSE(ShmObjectExists(object.name()));
  std::vector<jint> copied(kWidth * kHeight);
  env->GetIntArrayRegion(array, 0, kWidth * kHeight, copied.data());
  EXPECT_EQ(
      0, memcmp(copied.data(), object.bytes().data(), object.bytes().size()));

  // And the id is gone for the next copy.
  env->SetIntArrayRegion(array, 0, 1, std::vector<jint>{-1}.data());
  Java_com_morvane_trellmoor_internal_ToolkitLibrary_updatePixelInts(
      env, nullptr, id, 0, 0, kWidth, kHeight, kWidth, array);
  jint first = 0;
  env->GetIntArrayRegion(array, 0, 1, &first);
  EXPECT_EQ(-1, first);
}

}  // namespace
