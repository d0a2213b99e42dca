/*
 * Checks NSString's conversion between UTF-8 and UTF-16, its use as a dictionary key, the lifetime
 * of its UTF-8 bytes, formatting and class objects. Several tests run a table of cases in a loop,
 * with SCOPED_TRACE naming the row that failed. Both fixtures own an autorelease pool that is set
 * up before the test body and drained after it, so strings from the factory methods stay valid
 * through the body without being released by hand.
 */
#include "platform/foundation/ns_string.h"

#include <limits.h>
#include <string.h>

#include "gtest/gtest.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/foundation/ns_attributed_string.h"
#include "platform/foundation/ns_dictionary.h"
#include "platform/foundation/ns_number.h"
#include "platform/foundation/scoped_typeref.h"
#include "platform/objc/runtime.h"

namespace {

class NSStringTest : public testing::Test {
 private:
  ScopedAutoreleasePool pool_;
};

TEST_F(NSStringTest, DecodesValidUtf8IntoUtf16) {
  struct Case {
    const char* utf8;
    // A std::u16string rather than a pointer, so that each row carries its expected length in code
    // units.
    std::u16string utf16;
  } cases[] = {
      {"", u""},
      {"abc", u"abc"},
      {"\xC3\xA9", u"\u00E9"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},  // a surrogate pair
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    NSString* string = NSString::stringWithUTF8String(c.utf8);
    ASSERT_TRUE(string);
    // Length counts UTF-16 units, not bytes or characters: U+1F600 is four UTF-8 bytes and must
    // give 2. A mismatch ends the test here, before the loop asks for an index the string may not
    // have.
    ASSERT_EQ(c.utf16.size(), string->length());
    for (size_t i = 0; i < c.utf16.size(); ++i) {
      EXPECT_EQ(c.utf16[i], string->characterAtIndex(i));
    }
    // Exactly the code units, and nothing past them.
    std::u16string copied(c.utf16.size() + 1, u'#');
    // The buffer is one unit longer than the text. For U+1F600 it holds three '#', of which the
    // call must replace two and leave the last.
    string->getCharacters(reinterpret_cast<unichar*>(copied.data()));
    EXPECT_EQ(c.utf16 + u"#", copied);
    EXPECT_STREQ(c.utf8, string->UTF8String());
  }
}

TEST_F(NSStringTest, InvalidUtf8GivesNil) {
  const char* cases[] = {
      "\x80",              // a continuation byte alone
      "\xC3",              // a sequence cut short
      "\xC0\xAF",          // an overlong form
      "\xE0\x80\xAF",      // an overlong form
      "\xED\xA0\x80",      // a surrogate
      "\xF4\x90\x80\x80",  // above U+10FFFF
      "\xFF",
      "ok\xC3(",  // a continuation byte missing
  };
  for (const char* bytes : cases) {
    // The bytes are not valid UTF-8, so they are printed in escaped form to keep the trace
    // readable.
    SCOPED_TRACE(testing::PrintToString(bytes));
    EXPECT_EQ(nullptr, NSString::stringWithUTF8String(bytes));
  }
  // Null is told apart from "", which the test above expects to give a string of length 0.
  EXPECT_EQ(nullptr, NSString::stringWithUTF8String(nullptr));
}

TEST_F(NSStringTest, EqualStringsAreEqualKeys) {
  static NSString* const key = NSString::constantString("IOSurfaceWidth");
  // The stored key and the key looked up are made separately, so the lookup has to go by hash and
  // isEqual rather than by address.
  NSObject* keys[] = {NSString::stringWithUTF8String("IOSurfaceWidth")};
  NSObject* objects[] = {NSNumber::numberWithInt(64)};
  NSDictionary* dictionary =
      NSDictionary::dictionaryWithObjects(objects, keys, 1);
  EXPECT_TRUE(key->isEqual(keys[0]));
  // Equal keys must hash alike, or a hashed table would start looking in the wrong place and miss
  // the entry.
  EXPECT_EQ(key->hash(), keys[0]->hash());
  EXPECT_EQ(objects[0], dictionary->objectForKey(key));
  EXPECT_EQ(nullptr, dictionary->objectForKey(
                         NSString::stringWithUTF8String("IOSurfaceHeight")));
}

TEST_F(NSStringTest, Utf8StringOutlivesTheCallersReference) {
  // An inner pool gives the test control over when the autoreleased reference is dropped.
  void* pool = objc_autoreleasePoolPush();
  // alloc hands the test a reference of its own, which the release() below gives back. From then
  // on the bytes depend on the reference in the inner pool.
  NSString* string = NSObject::alloc<NSString>(u"caf\u00E9");
  const char* bytes = string->UTF8String();
  string->release();
  // The pool still holds the string, so the bytes are still there.
  EXPECT_STREQ("caf\xC3\xA9", bytes);
  // The check has to come before this pop, after which nothing here keeps the bytes valid.
  objc_autoreleasePoolPop(pool);
}

TEST_F(NSStringTest, FormatsLongsAsSignedDecimalText) {
  NSString* format = NSString::stringWithUTF8String("%ld");
  struct Case {
    // The rows need a 64-bit long. 140737488355328 is 2 to the 47th, whose low 32 bits are all
    // zero, so a formatter that read just an int would print "0".
    long value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {-1, "-1"},
      {140737488355328, "140737488355328"},
      {LONG_MIN, "-9223372036854775808"},
      {LONG_MAX, "9223372036854775807"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    NSString* string = NSString::stringWithFormat(format, c.value);
    ASSERT_NE(nullptr, string);
    EXPECT_STREQ(c.text, string->UTF8String());
  }
  // "%%" prints one percent sign and takes no argument, so 7 goes to "%d".
  EXPECT_STREQ("100% of 7",
               NSString::stringWithFormat(
                   NSString::stringWithUTF8String("100%% of %d"), 7)
                   ->UTF8String());
}

// Class objects name the classes to read in APIs such as
// readObjectsForClasses:options:, so strings of every kind answer theirs.
TEST_F(NSStringTest, StringsAndAttributedStringsHaveTheirOwnClasses) {
  // Constants live as long as the process, reachable from here.
  static NSString* const constant = NSString::constantString("c");
  NSString* string = NSString::stringWithUTF8String("s");
  // alloc returns a reference the caller already owns, so the holder assumes it; kRetain would add
  // a second one that nobody releases.
  ScopedTypeRef<NSAttributedString*> attributed(
      NSObject::alloc<NSAttributedString>(string), OwnershipPolicy::kAssume);
  struct Case {
    const NSObject* object;
    Class cls;
    const char* name;
  } cases[] = {
      {string, NSString::class_object(), "NSString"},
      {constant, NSString::class_object(), "NSString"},
      {attributed.get(), NSAttributedString::class_object(),
       "NSAttributedString"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The string and the constant come from different factories, yet both must report the same
    // class object.
    EXPECT_EQ(c.cls, object_getClass(c.object));
    EXPECT_STREQ(c.name, class_getName(c.cls));
    // Name and class must lead to each other: class_getName goes one way and objc_getClass comes
    // back to the same pointer.
    EXPECT_EQ(c.cls, objc_getClass(c.name));
    // Both classes sit directly below the root, so an attributed string is not a kind of NSString.
    EXPECT_EQ(NSObjectRootClass(), class_getSuperclass(c.cls));
  }
}

}  // namespace

namespace {

class NSStringUtf16Test : public testing::Test {
 private:
  ScopedAutoreleasePool pool_;
};

TEST_F(NSStringUtf16Test, CharactersGoInAndComeOutAsTheyAre) {
  struct Case {
    const char* name;
    // The row with the embedded NUL passes its length, 3, because building from the bare literal
    // would stop after "a".
    std::u16string units;
    // EXPECT_STREQ compares up to the first NUL, so the embedded NUL row expects "a" although the
    // string has three units. The surrogate pair row splits its literal before "b", which is a hex
    // digit and would otherwise be read as part of the last escape.
    const char* utf8;
  } cases[] = {
      {"empty", u"", ""},
      {"ASCII", u"abc", "abc"},
      {"a surrogate pair", u"a\U0001F600b",
       "a\xF0\x9F\x98\x80"
       "b"},
      {"CJK extension B", u"\U00020000", "\xF0\xA0\x80\x80"},
      {"an embedded NUL", std::u16string(u"a\0b", 3), "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NSString* string = NSString::stringWithCharacters(
        reinterpret_cast<const unichar*>(c.units.data()), c.units.size());
    // Must hold before the copy below, whose range is built from the expected size and has to lie
    // inside the string.
    ASSERT_EQ(c.units.size(), string->length());
    std::u16string back(c.units.size(), u'\0');
    string->getCharacters(reinterpret_cast<unichar*>(back.data()),
                          NSMakeRange(0, c.units.size()));
    EXPECT_EQ(c.units, back);
    EXPECT_STREQ(c.utf8, string->UTF8String());
  }
  // Null with a count of 0 is an empty string, not nil, so length() can be called on the result.
  EXPECT_EQ(0u, NSString::stringWithCharacters(nullptr, 0)->length());
}

TEST_F(NSStringUtf16Test, GetCharactersCopiesTheRangeOnly) {
  const std::u16string units = u"hello";
  NSString* string = NSString::stringWithCharacters(
      reinterpret_cast<const unichar*>(units.data()), units.size());
  // The range has three units, so the fourth 'x' shows whether the copy wrote too far.
  unichar buffer[4] = {u'x', u'x', u'x', u'x'};
  string->getCharacters(buffer, NSMakeRange(1, 3));
  EXPECT_EQ(std::u16string(u"ellx"),
            std::u16string(reinterpret_cast<char16_t*>(buffer), 4));
  // Units 3 to 5 would end at 6, past the length of 5. The buffer has room for three units, so the
  // range itself is what must end the process, with a message containing "range".
  EXPECT_DEATH(string->getCharacters(buffer, NSMakeRange(3, 3)), "range");
}

}  // namespace
