// The Java key listener on an embedded VM, watched through a recording
// handle of it: what its worker makes and deletes, and what becomes of a
// subscriber when the listener cannot start.

#include "java/key_events/java_key_event_listener.h"

#include <errno.h>
#include <stddef.h>
#include <string.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/testing/forbid_threads.h"
#include "base/testing/wait_until.h"
#include "com_morvane_trellmoor_internal_ToolkitLibrary.h"
#include "gtest/gtest.h"
#include "java/runtime/scoped_local_ref.h"
#include "java/test/counting_java_vm.h"
#include "java/test/embedded_java_vm.h"
#include "native/key_events/event_listener_registry.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/testing/key_presses.h"

using base_testing::WaitUntil;
using java_testing::EmbeddedJavaEnv;
using java_testing::ScopedCountingJavaVm;

using base_testing::ForbidThreadsOnThisThread;

namespace {

using Registry = EventListenerRegistry<JavaKeyEventListener>;

class JavaKeyEventListenerTest : public testing::Test {
 protected:
  void SetUp() override {
    env_ = EmbeddedJavaEnv();
    ASSERT_NE(nullptr, env_);
    vm_ = std::make_unique<ScopedCountingJavaVm>();
  }

  jobject NewGlobalString(const char* text) {
    ScopedLocalRef<jstring> local(env_, env_->NewStringUTF(text));
    return env_->NewGlobalRef(local.get());
  }

  JNIEnv* env_ = nullptr;
  std::unique_ptr<ScopedCountingJavaVm> vm_;
};

// Objects whose class has no onKeyboardEvent are skipped for every event;
// the worker deletes every local reference it makes for them and for the
// texts, event after event, and each subscriber's global reference once.
TEST_F(JavaKeyEventListenerTest, SkippedSubscribersLeaveNoLocalReferences) {
  static constexpr int64_t kKey = 41;
  constexpr int kEvents = 40;
  auto factory = [this] {
    return std::make_unique<JavaKeyEventListener>(env_, kKey);
  };
  std::shared_ptr<JavaKeyEventListener> listener =
      Registry::Get()->Add(kKey, factory, NewGlobalString("a"), "a");
  ASSERT_TRUE(listener);
  Registry::Get()->Add(kKey, factory, NewGlobalString("b"), "b");
  Registry::Get()->Add(kKey, factory, nullptr, "null");
  {
    ScopedAutoreleasePool pool;
    for (int i = 0; i < kEvents; ++i) {
      platform_testing::KeyEventFields fields;
      fields.type = i % 2 ? NSEventTypeFlagsChanged : NSEventTypeKeyDown;
      fields.characters = "\xF0\x9F\x98\x80";
      ScopedTypeRef<NSEvent*> event = platform_testing::NewKeyEvent(fields);
      listener->OnKeyEvent(event.get(), false);
    }
  }
  // Per event: two strings, and a class for each of the two objects; the
  // test made two strings of its own.
  const int made = 2 + kEvents * 4;
  // The texts are deleted last, once the delivery has let go of every
  // subscriber: the removals below then release each one at once.
  ASSERT_TRUE(WaitUntil([&] { return vm_->LocalRefsDeleted() >= made; }));
  listener.reset();
  for (const char* name : {"a", "b", "null"}) {
    Registry::Get()->Remove(name, kKey);
  }
  // The worker's attach and detach, and two deletions on its queue.
  ASSERT_TRUE(WaitUntil([&] { return vm_->Events().size() >= 4; }));
  EXPECT_EQ((std::vector<std::string>{"attach", "delete", "delete", "detach"}),
            vm_->What());
  EXPECT_EQ(made, vm_->LocalRefsMade());
  EXPECT_EQ(vm_->LocalRefsMade(), vm_->LocalRefsDeleted());
  EXPECT_EQ(0u, platform_testing::KeyEventMisuses());
}

// addEventListener on a Java thread that cannot make the key's worker: no
// listener, no monitor, and the subscriber's global reference deleted there.
TEST_F(JavaKeyEventListenerTest, AListenerWithoutAWorkerGivesTheReferenceBack) {
  static constexpr int64_t kKey = 42;
  const size_t monitors = platform_testing::InstalledEventMonitors().size();
  bool forbidden = false;
  std::thread::id java_thread;
  std::thread([&] {
    JNIEnv* env = nullptr;
    ASSERT_EQ(JNI_OK, vm_->vm()->AttachCurrentThread(
                          reinterpret_cast<void**>(&env), nullptr));
    java_thread = std::this_thread::get_id();
    {
      ScopedLocalRef<jstring> listener(env, env->NewStringUTF("listener"));
      ScopedLocalRef<jstring> name(env, env->NewStringUTF("name"));
      forbidden = ForbidThreadsOnThisThread();
      if (forbidden) {
        Java_com_morvane_trellmoor_internal_ToolkitLibrary_addEventListener(
            env, nullptr, listener.get(), name.get(), kKey);
        Java_com_morvane_trellmoor_internal_ToolkitLibrary_removeEventListener(
            env, nullptr, name.get(), kKey);
      }
    }
    vm_->vm()->DetachCurrentThread();
  }).join();
  ASSERT_TRUE(forbidden) << "seccomp: " << strerror(errno);
  EXPECT_EQ(nullptr, Registry::Get()->Find(kKey));
  EXPECT_EQ(monitors, platform_testing::InstalledEventMonitors().size());
  std::vector<ScopedCountingJavaVm::Event> events = vm_->Events();
  EXPECT_EQ((std::vector<std::string>{"attach", "delete", "detach"}),
            vm_->What());
  for (const ScopedCountingJavaVm::Event& event : events) {
    EXPECT_EQ(java_thread, event.thread);
  }
}

}  // namespace
