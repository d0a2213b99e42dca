// JniString on a real Java VM; the VM's string functions are watched through
// the thread's function table.

#include "java/runtime/jni_string.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "java/test/embedded_java_vm.h"
#include "java/test/java_objects.h"
#include "java/test/jni_interception.h"

using java_testing::EmbeddedJavaEnv;
using java_testing::ScopedJniInterception;

namespace {

// What the watched string functions saw.
struct StringCalls {
  // Counts each attempt to fetch, the failing ones included.
  int gets = 0;
  // How many of the next fetches fail before the VM's own function is used again.
  int failures_to_give = 0;
  std::vector<const char*> released;
};
// Global because the entries of a JNI function table are plain function pointers: the hooks cannot
// capture anything, so they have no other way to reach a test's counts.
StringCalls g_calls;

// Replaces the fetch and the release with hooks that record the call and pass it on. They forward
// through the original table, since a call through `env` would come back into the hook.
void WatchStringFunctions(JNINativeInterface_& table) {
  table.GetStringUTFChars = [](JNIEnv* env, jstring str,
                               jboolean* is_copy) -> const char* {
    ++g_calls.gets;
    if (g_calls.failures_to_give > 0) {
      // As the VM fails: null, with an OutOfMemoryError pending.
      --g_calls.failures_to_give;
      const JNINativeInterface_& vm = ScopedJniInterception::Original();
      vm.ThrowNew(env, vm.FindClass(env, "java/lang/OutOfMemoryError"),
                  "no memory for the characters");
      return nullptr;
    }
    return ScopedJniInterception::Original().GetStringUTFChars(env, str,
                                                               is_copy);
  };
  table.ReleaseStringUTFChars = [](JNIEnv* env, jstring str,
                                   const char* chars) {
    // Only the address is kept, to be compared with the fetched one; the characters are gone after
    // the next line.
    g_calls.released.push_back(chars);
    ScopedJniInterception::Original().ReleaseStringUTFChars(env, str, chars);
  };
}

class JniStringTest : public testing::Test {
 protected:
  // The thread's environment serves one test after another, and its local references would pile up
  // because no native call returns to free them. Each test therefore gets a local frame of its
  // own. The counts are global as well and have to start from zero.
  void SetUp() override {
    env_ = EmbeddedJavaEnv();
    ASSERT_NE(nullptr, env_);
    ASSERT_EQ(JNI_OK, env_->PushLocalFrame(16));
    g_calls = StringCalls();
  }
  void TearDown() override {
    // TearDown also runs after a failed assertion in SetUp, when there may be no environment.
    if (env_) {
      env_->PopLocalFrame(nullptr);
    }
  }

  jstring NewJavaString(const std::u16string& text) {
    // Qualified, because the bare name would find this method itself.
    return java_testing::NewJavaString(env_, text);
  }

  JNIEnv* env_ = nullptr;
};

TEST_F(JniStringTest, ANullStringHasNoCharactersAndReleasesNothing) {
  ScopedJniInterception watch(env_, WatchStringFunctions);
  {
    // The cast picks the jstring constructor; a bare nullptr would fit the const char* one equally
    // well and not compile. The inner block destroys the wrapper while the watch is still in
    // place, so a stray release would be recorded before the checks below.
    JniString string(env_, static_cast<jstring>(nullptr));
    EXPECT_EQ(nullptr, string.Get());
    EXPECT_EQ(nullptr, string.c_str());
    EXPECT_EQ("", string.ToStdString());
  }
  EXPECT_EQ(0, g_calls.gets);
  EXPECT_TRUE(g_calls.released.empty());
}

TEST_F(JniStringTest, CharactersNeverAskedForAreNeverFetchedOrReleased) {
  jstring java = NewJavaString(u"text");
  ScopedJniInterception watch(env_, WatchStringFunctions);
  {
    JniString string(env_, java);
    EXPECT_EQ(java, string.Get());
  }
  EXPECT_EQ(0, g_calls.gets);
  EXPECT_TRUE(g_calls.released.empty());
}

// Three reads share one fetch: the second c_str() returns the same pointer, and ToStdString()
// copies from it. The release must get exactly the pointer that the fetch returned.
TEST_F(JniStringTest, CharactersAreFetchedOnceAndReleasedOnce) {
  jstring java = NewJavaString(u"text");
  ScopedJniInterception watch(env_, WatchStringFunctions);
  const char* first = nullptr;
  {
    JniString string(env_, java);
    first = string.c_str();
    ASSERT_NE(nullptr, first);
    EXPECT_STREQ("text", first);
    EXPECT_EQ(first, string.c_str());
    EXPECT_EQ("text", string.ToStdString());
    EXPECT_EQ(1, g_calls.gets);
    EXPECT_TRUE(g_calls.released.empty());
  }
  EXPECT_EQ(std::vector<const char*>{first}, g_calls.released);
}

// With two failures set, the calls go: a failed fetch (1), two reads that stop at the pending
// exception (still 1), a failed fetch after the first clear (2), and a good one after the second
// clear (3). The last ToStdString() uses the stored characters, so the count stays at 3.
TEST_F(JniStringTest, AFailedFetchIsTriedAgainOnceNoExceptionIsPending) {
  jstring java = NewJavaString(u"text");
  ScopedJniInterception watch(env_, WatchStringFunctions);
  g_calls.failures_to_give = 2;
  {
    JniString string(env_, java);
    EXPECT_EQ(nullptr, string.c_str());
    ASSERT_TRUE(env_->ExceptionCheck());
    // While the failure's exception is pending, no JNI call is made.
    EXPECT_EQ(nullptr, string.c_str());
    EXPECT_EQ("", string.ToStdString());
    EXPECT_EQ(1, g_calls.gets);
    // The exception still has to be there: the wrapper must leave it for the Java side.
    EXPECT_TRUE(env_->ExceptionCheck());

    env_->ExceptionClear();
    EXPECT_EQ("", string.ToStdString());
    EXPECT_EQ(2, g_calls.gets);
    env_->ExceptionClear();
    EXPECT_STREQ("text", string.c_str());
    EXPECT_EQ("text", string.ToStdString());
    EXPECT_EQ(3, g_calls.gets);
  }
  // The two failed fetches gave no characters, so just the third one is paired with a release.
  EXPECT_EQ(1u, g_calls.released.size());
}

TEST_F(JniStringTest, ACharacterOutsideTheBmpArrivesAsModifiedUtf8) {
  // U+1F600, the surrogate pair D83D DE00: three bytes per half, where
  // standard UTF-8 would have the four bytes F0 9F 98 80.
  const std::string modified = "a\xED\xA0\xBD\xED\xB8\x80z";
  // D83D becomes ED A0 BD and DE00 becomes ED B8 80, so with the two letters the result is eight
  // bytes long.
  JniString string(env_, NewJavaString(u"a\U0001F600z"));
  EXPECT_STREQ(modified.c_str(), string.c_str());
  EXPECT_EQ(modified, string.ToStdString());
}

TEST_F(JniStringTest, ToStdStringHasExactlyTheVmsLengthOfBytes) {
  // Modified UTF-8 writes U+0000 as C0 80, so the bytes hold no NUL; the
  // length comes from the VM, not from the terminator.
  JniString string(env_, NewJavaString(std::u16string(u"a\0b", 3)));
  // The literal is split because a hex escape takes in every hex digit that follows: without the
  // split, the b would become part of the escape for 80.
  EXPECT_EQ(std::string("a\xC0\x80"
                        "b"),
            string.ToStdString());
  EXPECT_EQ(env_->GetStringUTFLength(string.Get()),
            static_cast<jsize>(string.ToStdString().size()));
}

TEST_F(JniStringTest, ToStdStringMakesNoJniCallWhileAnExceptionIsPending) {
  // Static, so that the hook below can use it without a capture; a capturing lambda does not
  // convert to a function pointer. It keeps its value between runs of the test, hence the reset.
  static int length_calls;
  length_calls = 0;
  jstring java = NewJavaString(u"text");
  // Found before the watch: loading a class asks for string lengths too.
  jclass exception = env_->FindClass("java/lang/IllegalStateException");
  ASSERT_NE(nullptr, exception);
  ScopedJniInterception watch(env_, [](JNINativeInterface_& table) {
    WatchStringFunctions(table);
    table.GetStringUTFLength = [](JNIEnv* env, jstring str) -> jsize {
      ++length_calls;
      return ScopedJniInterception::Original().GetStringUTFLength(env, str);
    };
  });
  {
    JniString string(env_, java);
    ASSERT_STREQ("text", string.c_str());
    // Raised by some later JNI call of the same native.
    env_->ThrowNew(exception, "raised after the fetch");
    // c_str() returns characters it already holds before it comes to the exception check, and
    // ToStdString() measures them itself. Both counts therefore stay where the first fetch left
    // them.
    EXPECT_EQ("text", string.ToStdString());
    EXPECT_EQ(0, length_calls);
    EXPECT_EQ(1, g_calls.gets);
    EXPECT_TRUE(env_->ExceptionCheck());
    env_->ExceptionClear();
  }
  EXPECT_EQ(1u, g_calls.released.size());
}

TEST_F(JniStringTest, AStringMadeFromTextOutlivesItsWrapper) {
  const char text[] = "made \xC3\xA9";  // "made é"
  const std::string copy = "from a std::string";
  jstring made = nullptr;
  jstring made_from_copy = nullptr;
  {
    JniString string(env_, text);
    // Only the reference is kept. It belongs to the frame pushed in SetUp, so the end of the
    // wrapper does not end it.
    made = string.Get();
    ASSERT_NE(nullptr, made);
    // The characters are the Java string's, not the text handed in.
    EXPECT_NE(text, string.c_str());
    EXPECT_STREQ(text, string.c_str());

    JniString other(env_, copy);
    made_from_copy = other.Get();
  }
  ASSERT_NE(nullptr, made_from_copy);
  // Six UTF-16 units for seven bytes of text, as the last character takes two bytes.
  EXPECT_EQ(6, env_->GetStringLength(made));
  JniString again(env_, made);
  EXPECT_STREQ(text, again.c_str());
  JniString copy_again(env_, made_from_copy);
  EXPECT_EQ(copy, copy_again.ToStdString());
}

// The hook returns null without raising an exception. The null from c_str() thus comes from the
// check for a null string, not from the check for a pending exception.
TEST_F(JniStringTest, AFailedNewStringUtfGivesANullString) {
  ScopedJniInterception fail(env_, [](JNINativeInterface_& table) {
    table.NewStringUTF = [](JNIEnv*, const char*) -> jstring {
      return nullptr;
    };
  });
  JniString string(env_, "text");
  EXPECT_EQ(nullptr, string.Get());
  EXPECT_EQ(nullptr, string.c_str());
  EXPECT_EQ("", string.ToStdString());
}

}  // namespace
