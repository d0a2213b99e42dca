// MacPasteboard's natives called as the VM calls them: their pools, their
// failure paths and the property list read back with libplist.

#include <jni.h>
#include <plist/plist.h>
#include <stdint.h>
#include <stdio.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/testing/scoped_temp_dir.h"
#include "com_morvane_trellmoor_internal_MacPasteboard.h"
#include "gtest/gtest.h"
#include "java/test/embedded_java_vm.h"
#include "java/test/java_objects.h"
#include "java/test/jni_interception.h"
#include "platform/appkit/ns_pasteboard.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/foundation/ns_string.h"
#include "platform/testing/autorelease_pools.h"
#include "platform/testing/drag_pasteboard.h"

using java_testing::EmbeddedJavaEnv;
using java_testing::ScopedJniInterception;

namespace {

using platform_testing::AddDragAttributedString;
using platform_testing::AddDragData;
using platform_testing::AddDragFileReference;
using platform_testing::AddDragString;
using platform_testing::AutoreleasedObjectCount;
using platform_testing::DragPasteboard;

struct PlistFree {
  void operator()(plist_t node) const { plist_free(node); }
};
using ScopedPlist = std::unique_ptr<void, PlistFree>;

class MacPasteboardNativesTest : public testing::Test {
 protected:
  void SetUp() override {
    env_ = EmbeddedJavaEnv();
    ASSERT_NE(nullptr, env_);
  }

  jstring NewJavaString(const std::u16string& units) {
    return java_testing::NewJavaString(env_, units);
  }

  // The string's UTF-16 units; the local reference is deleted.
  std::u16string UnitsOf(jstring str) {
    EXPECT_NE(nullptr, str);
    if (!str) {
      return u"";
    }
    std::u16string units(env_->GetStringLength(str), u'\0');
    env_->GetStringRegion(str, 0, units.size(),
                          reinterpret_cast<jchar*>(units.data()));
    env_->DeleteLocalRef(str);
    return units;
  }

  std::string BytesOf(jbyteArray array) {
    EXPECT_NE(nullptr, array);
    if (!array) {
      return "";
    }
    std::string bytes(env_->GetArrayLength(array), '\0');
    env_->GetByteArrayRegion(array, 0, bytes.size(),
                             reinterpret_cast<jbyte*>(bytes.data()));
    env_->DeleteLocalRef(array);
    return bytes;
  }

  jbyteArray SerializeUrl(jstring url) {
    return Java_com_morvane_trellmoor_internal_MacPasteboard_serializeUrl(
        env_, nullptr, url);
  }

  JNIEnv* env_ = nullptr;

 private:
  platform_testing::ScopedDragPasteboard drag_;
  // Whatever a native leaves autoreleased would collect here.
  ScopedAutoreleasePool pool_;
};

// Every native on every path leaves the thread's pools as it found them (so
// the objects it autoreleased are released before it returns), and none
// changes the pasteboard.
TEST_F(MacPasteboardNativesTest, EachNativeDrainsAPoolOfItsOwn) {
  base_testing::ScopedTempDir dir;
  const std::string file = dir.Join("dragged");
  FILE* stream = fopen(file.c_str(), "w");
  ASSERT_TRUE(stream);
  fclose(stream);

  struct Setup {
    const char* name;
    std::function<void()> fill;
  } setups[] = {
      {"empty", [] {}},
      {"everything",
       [&] {
         AddDragString(NSPasteboardTypeURL, u"https://example.com/");
         AddDragString(NSPasteboardTypeHTML, u"<p>\U0001F600</p>");
         AddDragData(NSPasteboardTypeString, {'t'});
         AddDragData(
             NSString::stringWithUTF8String("org.chromium.web-custom-data"),
             {1, 2, 3});
       }},
      {"file reference and attributed text",
       [&] {
         ASSERT_TRUE(AddDragFileReference(file));
         AddDragAttributedString(u"rich");
       }},
      {"a URL that is no URL",
       [] { AddDragString(NSPasteboardTypeURL, u"x"); }},
  };
  struct Native {
    const char* name;
    std::function<jobject(JNIEnv*)> call;
  } natives[] = {
      {"readUrl",
       [](JNIEnv* env) {
         return Java_com_morvane_trellmoor_internal_MacPasteboard_readUrl(
             env, nullptr);
       }},
      {"readHtml",
       [](JNIEnv* env) {
         return Java_com_morvane_trellmoor_internal_MacPasteboard_readHtml(
             env, nullptr);
       }},
      {"readText",
       [](JNIEnv* env) {
         return Java_com_morvane_trellmoor_internal_MacPasteboard_readText(
             env, nullptr);
       }},
      {"readCustomData",
       [](JNIEnv* env) {
         return Java_com_morvane_trellmoor_internal_MacPasteboard_readCustomData(
             env, nullptr);
       }},
      {"serializeUrl",
       [](JNIEnv* env) {
         return Java_com_morvane_trellmoor_internal_MacPasteboard_serializeUrl(
             env, nullptr, env->NewStringUTF("https://example.com/"));
       }},
      {"serializeUrl of null",
       [](JNIEnv* env) {
         return Java_com_morvane_trellmoor_internal_MacPasteboard_serializeUrl(
             env, nullptr, nullptr);
       }},
  };
  for (const Setup& setup : setups) {
    SCOPED_TRACE(setup.name);
    DragPasteboard()->clearContents();
    setup.fill();
    const NSInteger changes = DragPasteboard()->changeCount();
    for (const Native& native : natives) {
      SCOPED_TRACE(native.name);
      const size_t autoreleased = AutoreleasedObjectCount();
      jobject result = native.call(env_);
      EXPECT_EQ(autoreleased, AutoreleasedObjectCount());
      EXPECT_EQ(changes, DragPasteboard()->changeCount());
      EXPECT_FALSE(env_->ExceptionCheck());
      env_->DeleteLocalRef(result);
    }
  }
}

TEST_F(MacPasteboardNativesTest, StringsCrossAsTheirUtf16Units) {
  // An unpaired surrogate has no UTF-8 form; it still arrives as it is.
  const std::u16string cases[] = {
      u"plain",
      u"\U0001F600 \U00010348",
      std::u16string(u"lone \xD800 lead"),
      std::u16string(u"lone \xDC00 trail"),
  };
  for (const std::u16string& text : cases) {
    SCOPED_TRACE(testing::Message() << text.size() << " units");
    DragPasteboard()->clearContents();
    AddDragString(NSPasteboardTypeHTML, text);
    AddDragAttributedString(text);
    EXPECT_EQ(
        text,
        UnitsOf(Java_com_morvane_trellmoor_internal_MacPasteboard_readHtml(
            env_, nullptr)));
    EXPECT_EQ(
        text,
        UnitsOf(Java_com_morvane_trellmoor_internal_MacPasteboard_readText(
            env_, nullptr)));
  }
}

TEST_F(MacPasteboardNativesTest, SerializedUrlParsesBackToTheSameStrings) {
  const char* const cases[] = {
      "https://example.com/",
      "",
      "https://example.com/?a=1&b=<2>&c=\"3\"",
      "https://example.com/\xF0\x9F\x98\x80/\xC3\xA9",
      "]]> <!-- &amp;",
  };
  for (const char* url : cases) {
    SCOPED_TRACE(url);
    std::u16string units;
    for (NSString* s = NSString::stringWithUTF8String(url);
         units.size() < s->length();) {
      units += static_cast<char16_t>(s->characterAtIndex(units.size()));
    }
    std::string xml = BytesOf(SerializeUrl(NewJavaString(units)));
    plist_t parsed = nullptr;
    plist_from_xml(xml.data(), xml.size(), &parsed);
    ScopedPlist root(parsed);
    ASSERT_TRUE(root);
    ASSERT_EQ(PLIST_ARRAY, plist_get_node_type(root.get()));
    ASSERT_EQ(2u, plist_array_get_size(root.get()));
    std::string strings[2];
    for (uint32_t i = 0; i < 2; ++i) {
      plist_t item = plist_array_get_item(root.get(), i);
      ASSERT_EQ(PLIST_STRING, plist_get_node_type(item));
      char* value = nullptr;
      plist_get_string_val(item, &value);
      ASSERT_TRUE(value);
      strings[i] = value;
      free(value);
    }
    EXPECT_EQ(url, strings[0]);
    EXPECT_EQ("", strings[1]);
  }
}

TEST_F(MacPasteboardNativesTest, NullUrlGivesAnEmptyArray) {
  EXPECT_EQ("", BytesOf(SerializeUrl(nullptr)));
  EXPECT_FALSE(env_->ExceptionCheck());
}

// A Java array that cannot be made: null, with the VM's exception left for
// the Java caller, and the pool drained all the same.
TEST_F(MacPasteboardNativesTest, ArrayThatCannotBeMadeGivesNull) {
  AddDragData(NSString::stringWithUTF8String("org.chromium.web-custom-data"),
              {1});
  jstring url = env_->NewStringUTF("https://example.com/");
  const std::function<jbyteArray()> calls[] = {
      [&] {
        return Java_com_morvane_trellmoor_internal_MacPasteboard_readCustomData(
            env_, nullptr);
      },
      [&] { return SerializeUrl(url); },
  };
  for (const auto& call : calls) {
    const size_t autoreleased = AutoreleasedObjectCount();
    jbyteArray array;
    {
      ScopedJniInterception failing(env_, [](JNINativeInterface_& table) {
        table.NewByteArray = [](JNIEnv* env, jsize) -> jbyteArray {
          jclass error = env->FindClass("java/lang/OutOfMemoryError");
          env->ThrowNew(error, "test");
          env->DeleteLocalRef(error);
          return nullptr;
        };
      });
      array = call();
    }
    EXPECT_EQ(nullptr, array);
    EXPECT_TRUE(env_->ExceptionCheck());
    env_->ExceptionClear();
    EXPECT_EQ(autoreleased, AutoreleasedObjectCount());
  }
}

}  // namespace
