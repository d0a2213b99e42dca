// The text-input natives called as the VM calls them, on a real Java VM: the
// correction indicator's record shows what reached the platform, a Java
// object with accept(Object) (a Stream.Builder) what came back.

#include <jni.h>

#include <string>
#include <thread>
#include <vector>

#include "com_morvane_trellmoor_internal_ToolkitLibrary.h"
#include "gtest/gtest.h"
#include "java/test/counting_java_vm.h"
#include "java/test/embedded_java_vm.h"
#include "java/test/java_objects.h"
#include "java/test/jni_interception.h"
#include "platform/appkit/ns_view.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/foundation/ns_string.h"
#include "platform/testing/correction_indicator.h"
#include "platform/testing/global_queue.h"
#include "platform/testing/main_thread.h"
#include "platform/testing/text_input.h"

using java_testing::EmbeddedJavaEnv;
using java_testing::ScopedCountingJavaVm;
using java_testing::ScopedJniInterception;

namespace {

using platform_testing::CorrectionShowRequests;
using platform_testing::MainThreadRef;
using platform_testing::WaitForGlobalQueue;
using platform_testing::WaitForMainQueue;

std::u16string UnitsOf(const NSString* string) {
  std::u16string units(string->length(), u'\0');
  string->getCharacters(reinterpret_cast<unichar*>(units.data()),
                        NSMakeRange(0, units.size()));
  return units;
}

class TextInputNativesTest : public testing::Test {
 protected:
  void SetUp() override {
    env_ = EmbeddedJavaEnv();
    ASSERT_NE(nullptr, env_);
    ASSERT_EQ(JNI_OK, env_->PushLocalFrame(64));
    platform_testing::ClearCorrectionRequests();
  }
  void TearDown() override {
    ASSERT_TRUE(WaitForMainQueue());
    if (platform_testing::IsCorrectionIndicatorUp()) {
      platform_testing::DismissCorrectionByUser();
    }
    EXPECT_TRUE(WaitForGlobalQueue());
    platform_testing::ClearCorrectionRequests();
    if (env_) {
      EXPECT_FALSE(env_->ExceptionCheck());
      env_->PopLocalFrame(nullptr);
    }
  }

  jstring NewJavaString(const std::u16string& units) {
    return java_testing::NewJavaString(env_, units);
  }
  jobject NewList(const std::vector<jobject>& elements) {
    return java_testing::NewList(env_, elements);
  }
  // A Stream.Builder: its accept(Object) collects what it is given.
  jobject NewCollector() {
    jclass stream = env_->FindClass("java/util/stream/Stream");
    jobject collector = env_->CallStaticObjectMethod(
        stream, env_->GetStaticMethodID(stream, "builder",
                                        "()Ljava/util/stream/Stream$Builder;"));
    EXPECT_FALSE(env_->ExceptionCheck());
    return collector;
  }
  // What the collector was given, in order.
  std::vector<std::u16string> Collected(jobject collector) {
    jclass builder = env_->FindClass("java/util/stream/Stream$Builder");
    jobject stream = env_->CallObjectMethod(
        collector,
        env_->GetMethodID(builder, "build", "()Ljava/util/stream/Stream;"));
    EXPECT_FALSE(env_->ExceptionCheck());
    jclass stream_class = env_->FindClass("java/util/stream/Stream");
    auto array = static_cast<jobjectArray>(env_->CallObjectMethod(
        stream,
        env_->GetMethodID(stream_class, "toArray", "()[Ljava/lang/Object;")));
    EXPECT_FALSE(env_->ExceptionCheck());
    std::vector<std::u16string> collected;
    for (jsize i = 0; i < env_->GetArrayLength(array); ++i) {
      auto str = static_cast<jstring>(env_->GetObjectArrayElement(array, i));
      std::u16string units(env_->GetStringLength(str), u'\0');
      env_->GetStringRegion(str, 0, static_cast<jsize>(units.size()),
                            reinterpret_cast<jchar*>(units.data()));
      collected.push_back(units);
    }
    return collected;
  }
  void Show(jstring primary, jobject alternatives, jobject callback) {
    Java_com_morvane_trellmoor_internal_ToolkitLibrary_showTextReplacementMenu(
        env_, nullptr, 0, 1, 2, 3, 4, primary, alternatives, callback);
    ASSERT_TRUE(WaitForMainQueue());
  }

  JNIEnv* env_ = nullptr;

 private:
  ScopedAutoreleasePool pool_;
};

TEST_F(TextInputNativesTest, TextsReachTheIndicatorWhole) {
  jclass integer = env_->FindClass("java/lang/Integer");
  jobject not_a_string = env_->CallStaticObjectMethod(
      integer,
      env_->GetStaticMethodID(integer, "valueOf", "(I)Ljava/lang/Integer;"), 5);
  ASSERT_FALSE(env_->ExceptionCheck());
  struct Case {
    const char* name;
    jstring primary;
    jobject alternatives;
    std::u16string shown_primary;
    std::vector<std::u16string> shown_alternatives;
  } cases[] = {
      {"characters outside the BMP",
       NewJavaString(u"te\U0001F600h"),
       NewList({NewJavaString(u"the\U0001F600"), NewJavaString(u"\U00020000"),
                NewJavaString(u"")}),
       u"te\U0001F600h",
       {u"the\U0001F600", u"\U00020000", u""}},
      {"an empty list", NewJavaString(u"teh"), NewList({}), u"teh", {}},
      {"a null list", NewJavaString(u"teh"), nullptr, u"teh", {}},
      {"a null primary", nullptr, NewList({NewJavaString(u"a")}), u"", {u"a"}},
      {"null and non-text elements are left out",
       NewJavaString(u"x"),
       NewList({nullptr, NewJavaString(u"b"), not_a_string}),
       u"x",
       {u"b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform_testing::ClearCorrectionRequests();
    Show(c.primary, c.alternatives, NewCollector());
    std::vector<platform_testing::CorrectionShowRequest> requests =
        CorrectionShowRequests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(c.shown_primary, UnitsOf(requests[0].primary.get()));
    std::vector<std::u16string> alternatives;
    for (NSUInteger i = 0; i < requests[0].alternatives->count(); ++i) {
      alternatives.push_back(UnitsOf(
          static_cast<NSString*>(requests[0].alternatives->objectAtIndex(i))));
    }
    EXPECT_EQ(c.shown_alternatives, alternatives);
    platform_testing::DismissCorrectionByUser();
    ASSERT_TRUE(WaitForGlobalQueue());
  }
}

TEST_F(TextInputNativesTest, AcceptGetsTheAnswerOnceOnAnAttachedThread) {
  struct Case {
    const char* name;
    const char* accepted;  // null: the user dismisses the indicator
    std::u16string given;
  } cases[] = {
      {"an accepted text", "the", u"the"},
      {"an emoji", "fixed \xF0\x9F\x98\x80", u"fixed \U0001F600"},
      {"CJK extension B", "\xF0\xA0\x80\x80", u"\U00020000"},
      {"dismissed", nullptr, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedCountingJavaVm counting;
    jobject collector = NewCollector();
    Show(NewJavaString(u"teh"), NewList({NewJavaString(u"the")}), collector);
    // Nothing is called back before the user answers.
    EXPECT_TRUE(counting.Events().empty());
    ASSERT_TRUE(c.accepted ? platform_testing::AcceptCorrection(c.accepted)
                           : platform_testing::DismissCorrectionByUser());
    ASSERT_TRUE(WaitForGlobalQueue());
    EXPECT_EQ(std::vector<std::u16string>{c.given}, Collected(collector));
    // One attach, one deletion of the global reference, one detach, all on
    // one thread that is not the caller's.
    std::vector<ScopedCountingJavaVm::Event> events = counting.Events();
    ASSERT_EQ((std::vector<std::string>{"attach", "delete", "detach"}),
              counting.What());
    EXPECT_NE(std::this_thread::get_id(), events[0].thread);
    EXPECT_EQ(events[0].thread, events[1].thread);
    EXPECT_EQ(events[0].thread, events[2].thread);
  }
}

TEST_F(TextInputNativesTest, ACallbackWithoutAcceptIsNotCalled) {
  for (const char* class_name : {"java/lang/Object", "java/lang/Thread"}) {
    SCOPED_TRACE(class_name);
    ScopedCountingJavaVm counting;
    jclass callback_class = env_->FindClass(class_name);
    jobject callback = env_->NewObject(
        callback_class, env_->GetMethodID(callback_class, "<init>", "()V"));
    ASSERT_FALSE(env_->ExceptionCheck());
    Show(NewJavaString(u"teh"), NewList({}), callback);
    ASSERT_TRUE(platform_testing::AcceptCorrection("the"));
    ASSERT_TRUE(WaitForGlobalQueue());
    // The reference is still deleted and the thread detached.
    EXPECT_EQ((std::vector<std::string>{"attach", "delete", "detach"}),
              counting.What());
  }
}

TEST_F(TextInputNativesTest, AFailedAttachCallsNothing) {
  ScopedCountingJavaVm counting;
  counting.RefuseAttaches(1);
  jobject collector = NewCollector();
  Show(NewJavaString(u"teh"), NewList({}), collector);
  ASSERT_TRUE(platform_testing::AcceptCorrection("the"));
  ASSERT_TRUE(WaitForGlobalQueue());
  EXPECT_EQ(std::vector<std::string>{"attach refused"}, counting.What());
  EXPECT_TRUE(Collected(collector).empty());
}

TEST_F(TextInputNativesTest, NoCallbackShowsNothing) {
  Show(NewJavaString(u"teh"), NewList({NewJavaString(u"the")}), nullptr);
  EXPECT_TRUE(CorrectionShowRequests().empty());
}

TEST_F(TextInputNativesTest, AnExceptionWhileTheListIsReadShowsNothing) {
  jobject list = NewList({NewJavaString(u"a"), NewJavaString(u"b")});
  jobject collector = NewCollector();
  {
    ScopedJniInterception interception(env_, [](JNINativeInterface_& table) {
      table.CallIntMethodV = [](JNIEnv* env, jobject, jmethodID,
                                va_list) -> jint {
        const JNINativeInterface_& vm = ScopedJniInterception::Original();
        vm.ThrowNew(
            env, vm.FindClass(env, "java/util/ConcurrentModificationException"),
            "changed");
        return 0;
      };
    });
    Java_com_morvane_trellmoor_internal_ToolkitLibrary_showTextReplacementMenu(
        env_, nullptr, 0, 1, 2, 3, 4, NewJavaString(u"teh"), list, collector);
  }
  ASSERT_TRUE(env_->ExceptionCheck());
  env_->ExceptionClear();
  ASSERT_TRUE(WaitForMainQueue());
  EXPECT_TRUE(CorrectionShowRequests().empty());
}

TEST_F(TextInputNativesTest, EndImeCompositionDiscardsOnTheMainThread) {
  MainThreadRef<NSView*> text_view =
      platform_testing::NewTextInputView(NSMakeRect(0, 0, 10, 10));
  NSTextInputContext* context = text_view->inputContext();
  platform_testing::SetMarkedText(context, "\xE3\x81\x8B\xF0\x9F\x98\x80");
  MainThreadRef<NSView*> plain(NSObject::alloc<NSView>(),
                               OwnershipPolicy::kAssume);
  {
    // The native returns before the main thread gets to it.
    platform_testing::MainThreadPause pause;
    for (NSView* view :
         {text_view.get(), plain.get(), static_cast<NSView*>(nullptr)}) {
      Java_com_morvane_trellmoor_internal_ToolkitLibrary_endImeComposition(
          env_, nullptr, reinterpret_cast<jlong>(view));
    }
    EXPECT_EQ(0u, platform_testing::MarkedTextDiscards(context));
  }
  ASSERT_TRUE(WaitForMainQueue());
  EXPECT_EQ("", platform_testing::MarkedText(context));
  EXPECT_EQ(1u, platform_testing::MarkedTextDiscards(context));
  EXPECT_EQ(0u, platform_testing::MarkedTextDiscardsOffMainThread(context));
}

}  // namespace
