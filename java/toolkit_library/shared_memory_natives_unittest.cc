// The pixel-copy natives called with a real Java VM's environment, where a
// test has to act in the middle of a copy.

#include <jni.h>
#include <string.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "com_morvane_trellmoor_internal_ToolkitLibrary.h"
#include "gtest/gtest.h"
#include "java/test/embedded_java_vm.h"
#include "java/test/jni_interception.h"
#include "native/shared_memory/shared_memory_manager.h"
#include "native/shared_memory/testing/scoped_shm_object.h"
#include "native/shared_memory/testing/shrinking_writer.h"

using native_testing::kShrinkCases;

using native_testing::FirstWrongByteOfShrunkCopy;
using native_testing::ShrinkableFrame;
using native_testing::ShrinkCase;
using native_testing::ShrinkOnTouch;
using native_testing::ShrinkShmObject;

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

// Copies the whole frame of `id` into a new int[] or byte[] with the native
// of that element type and returns the array's bytes.
std::vector<uint8_t> CopyFrame(JNIEnv* env, jlong id, bool ints) {
  constexpr jint kSize = ShrinkableFrame::kSize;
  constexpr jint kWidth = ShrinkableFrame::kWidth;
  constexpr jint kHeight = ShrinkableFrame::kHeight;
  std::vector<uint8_t> bytes(kSize);
  if (ints) {
    jintArray array = env->NewIntArray(kSize / 4);
    Java_com_morvane_trellmoor_internal_ToolkitLibrary_updatePixelInts(
        env, nullptr, id, 0, 0, kWidth, kHeight, kWidth, array);
    env->GetIntArrayRegion(array, 0, kSize / 4,
                           reinterpret_cast<jint*>(bytes.data()));
    env->DeleteLocalRef(array);
  } else {
    jbyteArray array = env->NewByteArray(kSize);
    Java_com_morvane_trellmoor_internal_ToolkitLibrary_updatePixelBytes(
        env, nullptr, id, 0, 0, kWidth, kHeight, kWidth, array);
    env->GetByteArrayRegion(array, 0, kSize,
                            reinterpret_cast<jbyte*>(bytes.data()));
    env->DeleteLocalRef(array);
  }
  return bytes;
}

TEST(SharedMemoryNativesTest, CopiesSurviveAWriterThatShrinksTheObject) {
  JNIEnv* env = EmbeddedJavaEnv();
  ASSERT_NE(nullptr, env);
  for (bool ints : {true, false}) {
    for (const ShrinkCase& shrink : kShrinkCases) {
      SCOPED_TRACE(testing::Message()
                   << (ints ? "updatePixelInts " : "updatePixelBytes ")
                   << shrink.what);
      ShrinkableFrame frame("shrink-natives");
      ASSERT_TRUE(frame.created());
      jstring name = env->NewStringUTF(frame.object().c_name());
      const jlong id =
          Java_com_morvane_trellmoor_internal_ToolkitLibrary_openMemory(
              env, nullptr, name, ShrinkableFrame::kSize);
      env->DeleteLocalRef(name);
      ASSERT_NE(0, id);
      std::optional<ShrinkOnTouch> writer;
      if (shrink.during) {
        writer.emplace(frame.object().name(),
                       SharedMemoryManager::Get()->GetMemory(id)->GetData(),
                       ShrinkableFrame::kSize, ShrinkableFrame::kTrigger,
                       shrink.new_size);
        if (!writer->armed()) {
          GTEST_SKIP() << "no userfaultfd to shrink the object during a read";
        }
      } else {
        ASSERT_TRUE(ShrinkShmObject(frame.object().name(), shrink.new_size));
      }

      std::vector<uint8_t> copy = CopyFrame(env, id, ints);
      EXPECT_FALSE(env->ExceptionCheck());
      EXPECT_TRUE(!writer || writer->shrunk());
      EXPECT_EQ(std::nullopt, frame.FirstWrongByte(copy.data(), shrink));
      copy = CopyFrame(env, id, ints);
      EXPECT_EQ(std::nullopt,
                FirstWrongByteOfShrunkCopy(copy.data(), frame.bytes(),
                                           shrink.new_size, shrink.new_size));
      Java_com_morvane_trellmoor_internal_ToolkitLibrary_closeMemory(
          env, nullptr, id);
      EXPECT_FALSE(ShmObjectExists(frame.object().name()));
    }
  }
}

}  // namespace
