// Texts through Java's UTF-16, on a real Java VM.

#include "java/runtime/jni_utf16.h"

#include <string>

#include "gtest/gtest.h"
#include "java/runtime/scoped_local_ref.h"
#include "java/test/embedded_java_vm.h"
#include "java/test/java_objects.h"

using java_testing::EmbeddedJavaEnv;

namespace {

class JniUtf16Test : public testing::Test {
 protected:
  void SetUp() override {
    env_ = EmbeddedJavaEnv();
    ASSERT_NE(nullptr, env_);
    ASSERT_EQ(JNI_OK, env_->PushLocalFrame(16));
  }
  void TearDown() override {
    if (env_) {
      env_->PopLocalFrame(nullptr);
    }
  }

  jstring NewJavaString(const std::u16string& units) {
    return java_testing::NewJavaString(env_, units);
  }
  std::u16string UnitsOf(jstring str) {
    std::u16string units(env_->GetStringLength(str), u'\0');
    env_->GetStringRegion(str, 0, static_cast<jsize>(units.size()),
                          reinterpret_cast<jchar*>(units.data()));
    return units;
  }

  JNIEnv* env_ = nullptr;
};

TEST_F(JniUtf16Test, JavaTextBecomesStandardUtf8) {
  struct Case {
    const char* name;
    std::u16string java;
    std::string utf8;
  } cases[] = {
      {"empty", u"", ""},
      {"ASCII", u"teh", "teh"},
      {"an emoji", u"a\U0001F600b",
       "a\xF0\x9F\x98\x80"
       "b"},
      {"CJK extension B", u"\U00020000", "\xF0\xA0\x80\x80"},
      {"an embedded NUL", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
      {"a lone high surrogate", u"a\xD83D", "a\xEF\xBF\xBD"},
      {"a lone low surrogate", u"\xDE00z", "\xEF\xBF\xBDz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.utf8, Utf8OfJavaString(env_, NewJavaString(c.java)));
  }
  EXPECT_EQ(std::nullopt, Utf8OfJavaString(env_, nullptr));
}

TEST_F(JniUtf16Test, Utf8BecomesTheSameJavaCharacters) {
  struct Case {
    const char* name;
    const char* utf8;
    std::u16string java;
  } cases[] = {
      {"null", nullptr, u""},
      {"ASCII", "the", u"the"},
      {"an emoji", "\xF0\x9F\x98\x80!", u"\U0001F600!"},
      {"CJK extension B", "\xF0\xA0\x80\x80", u"\U00020000"},
      {"an invalid byte",
       "a\xFF"
       "b",
       u"a\uFFFDb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedLocalRef<jstring> str(env_, NewJavaStringOfUtf8(env_, c.utf8));
    ASSERT_TRUE(str);
    EXPECT_EQ(c.java, UnitsOf(str.get()));
  }
}

TEST_F(JniUtf16Test, NothingIsReadWhileAnExceptionIsPending) {
  jstring str = NewJavaString(u"x");
  env_->ThrowNew(env_->FindClass("java/lang/IllegalStateException"), "boom");
  EXPECT_EQ(std::nullopt, Utf8OfJavaString(env_, str));
  EXPECT_TRUE(env_->ExceptionCheck());
  env_->ExceptionClear();
}

}  // namespace
