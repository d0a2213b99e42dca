/*
 * Exercises the drag pasteboard through its public reads, with items added by the testing helpers
 * or by writeItem(). The tests cover lookup by name, conversion between strings and bytes, the
 * choice of class for each item, the preference for file URLs, and reference and change counts.
 * Each test runs within a fixture that holds the drag pasteboard's scope and an autorelease pool,
 * since the reads return autoreleased objects.
 */
#include "platform/appkit/ns_pasteboard.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/foundation/ns_array.h"
#include "platform/foundation/ns_attributed_string.h"
#include "platform/foundation/ns_data.h"
#include "platform/foundation/ns_string.h"
#include "platform/foundation/ns_url.h"
#include "platform/objc/runtime.h"
#include "platform/testing/drag_pasteboard.h"

namespace {

using platform_testing::AddDragAttributedString;
using platform_testing::AddDragData;
using platform_testing::AddDragString;
using platform_testing::DragPasteboard;

std::u16string UnitsOf(const NSString* string) {
  // The buffer is sized before the copy, as getCharacters() fills exactly the range it is given.
  std::u16string units(string->length(), u'\0');
  string->getCharacters(reinterpret_cast<unichar*>(units.data()),
                        NSRange{0, units.size()});
  return units;
}

std::string BytesOf(const NSData* data) {
  return std::string(static_cast<const char*>(data->bytes()), data->length());
}

// Members are destroyed in reverse order, so the pool drains before the drag pasteboard's scope
// ends. Swapping them would keep autoreleased objects alive past that scope.
class NSPasteboardTest : public testing::Test {
 private:
  platform_testing::ScopedDragPasteboard drag_;
  ScopedAutoreleasePool pool_;
};

TEST_F(NSPasteboardTest, OnePasteboardPerName) {
  NSPasteboard* drag = NSPasteboard::pasteboardWithName(NSPasteboardNameDrag);
  ASSERT_TRUE(drag);
  // A separate string object with the same characters, which shows that names are compared by
  // content and not by pointer.
  EXPECT_EQ(drag,
            NSPasteboard::pasteboardWithName(
                NSString::stringWithUTF8String("Apple CFPasteboard drag")));
  EXPECT_EQ(drag, DragPasteboard());
  EXPECT_NE(drag, NSPasteboard::pasteboardWithName(NSPasteboardNameGeneral));
  EXPECT_EQ(nullptr, NSPasteboard::pasteboardWithName(nullptr));
}

TEST_F(NSPasteboardTest, StringsAndDataReadEachOther) {
  // The bytes C3 A9 are the UTF-8 form of U+00E9, so three bytes read back as two characters.
  AddDragData(NSPasteboardTypeString, {'a', 0xC3, 0xA9});
  // U+1F600 lies outside the basic plane: a surrogate pair in the UTF-16 string and the four bytes
  // F0 9F 98 80 when read as data.
  AddDragString(NSPasteboardTypeHTML, u"<b>\U0001F600</b>");
  AddDragString(NSPasteboardTypeHTML, u"second");
  // The byte FF cannot occur in UTF-8, so this value can be read as data but not as a string.
  AddDragData(NSPasteboardTypeRTF, {0xFF});

  NSPasteboard* drag = DragPasteboard();
  NSString* text = drag->stringForType(NSPasteboardTypeString);
  ASSERT_TRUE(text);
  EXPECT_EQ(u"a\u00E9", UnitsOf(text));
  // The first item with the type answers.
  NSString* html = drag->stringForType(NSPasteboardTypeHTML);
  ASSERT_TRUE(html);
  EXPECT_EQ(u"<b>\U0001F600</b>", UnitsOf(html));
  NSData* html_bytes = drag->dataForType(NSPasteboardTypeHTML);
  ASSERT_TRUE(html_bytes);
  EXPECT_EQ("<b>\xF0\x9F\x98\x80</b>", BytesOf(html_bytes));
  // Data that is not UTF-8 is no string.
  EXPECT_EQ(nullptr, drag->stringForType(NSPasteboardTypeRTF));
  EXPECT_EQ(nullptr, drag->stringForType(NSPasteboardTypeURL));
  EXPECT_EQ(nullptr, drag->dataForType(NSPasteboardTypeURL));
}

// Three items are on the pasteboard: a plain string, HTML data and an attributed string. The HTML
// item gives no object in any case, since neither class reads that type. With attributed strings
// first, "plain" is wrapped as an attributed string; with strings first it comes back as it is,
// and "rich" falls through to the second class.
TEST_F(NSPasteboardTest, ReadsObjectsOfTheFirstClassEachItemGives) {
  NSObject* const kNSString = NSString::class_object();
  NSObject* const kNSAttributedString = NSAttributedString::class_object();
  struct Case {
    const char* name;
    std::vector<NSObject*> classes;
    // Per object: whether it is an attributed string, and its characters.
    std::vector<std::pair<bool, std::u16string>> objects;
  } cases[] = {
      {"strings first",
       {kNSString, kNSAttributedString},
       {{false, u"plain"}, {true, u"rich"}}},
      {"attributed strings first",
       {kNSAttributedString, kNSString},
       {{true, u"plain"}, {true, u"rich"}}},
      {"strings only", {kNSString}, {{false, u"plain"}}},
      {"no classes", {}, {}},
      {"a class that reads nothing first",
       {NSObjectRootClass(), kNSString},
       {{false, u"plain"}}},
      {"an object that is no class", {NSString::stringWithUTF8String("x")}, {}},
  };
  AddDragString(NSPasteboardTypeString, u"plain");
  AddDragData(NSPasteboardTypeHTML, {'x'});
  AddDragAttributedString(u"rich");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NSArray* objects = DragPasteboard()->readObjectsForClasses(
        NSArray::arrayWithObjects(c.classes.data(), c.classes.size()), {});
    // Holds for the empty results too: no match gives an empty array, and only a nil class list
    // gives nil.
    ASSERT_TRUE(objects);
    ASSERT_EQ(c.objects.size(), objects->count());
    for (size_t i = 0; i < c.objects.size(); ++i) {
      NSObject* object = objects->objectAtIndex(i);
      ASSERT_EQ(c.objects[i].first,
                object->isKindOfClass<NSAttributedString>());
      // Both kinds are reduced to a plain string so that one comparison serves all the cases.
      NSString* string =
          c.objects[i].first
              ? static_cast<NSAttributedString*>(object)->string()
              : dynamic_cast<NSString*>(object);
      ASSERT_TRUE(string);
      EXPECT_EQ(c.objects[i].second, UnitsOf(string));
    }
  }
  EXPECT_EQ(nullptr, DragPasteboard()->readObjectsForClasses(nullptr, {}));
}

TEST_F(NSPasteboardTest, ReadsTheUrlOfAFileBeforeOtherUrls) {
  // Added before the file URL, so the later check shows that the type decides and not the order of
  // the items.
  AddDragString(NSPasteboardTypeURL, u"https://example.com/");
  EXPECT_STREQ("https://example.com/",
               NSURL::URLFromPasteboard(DragPasteboard())
                   ->absoluteString()
                   ->UTF8String());
  AddDragString(NSPasteboardTypeFileURL, u"file:///tmp/x");
  EXPECT_STREQ("file:///tmp/x", NSURL::URLFromPasteboard(DragPasteboard())
                                    ->absoluteString()
                                    ->UTF8String());
  // Without this the file URL would still be found first and the malformed text would not be read.
  DragPasteboard()->clearContents();
  AddDragString(NSPasteboardTypeURL, u"not a URL");
  EXPECT_EQ(nullptr, NSURL::URLFromPasteboard(DragPasteboard()));
}

TEST_F(NSPasteboardTest, CountsChangesAndDropsItsReferencesWhenCleared) {
  NSPasteboard* drag = DragPasteboard();
  NSInteger before = drag->changeCount();
  // Starts with one reference, which belongs to the pool; the item adds the second.
  NSString* string = NSString::stringWithUTF8String("held");
  drag->writeItem({NSPasteboardTypeString}, {string});
  EXPECT_EQ(before + 1, drag->changeCount());
  EXPECT_EQ(2u, string->retainCount());
  // The results are dropped on purpose: what counts is the reference each read leaves in the pool.
  drag->stringForType(NSPasteboardTypeString);
  NSObject* const string_class = NSString::class_object();
  drag->readObjectsForClasses(NSArray::arrayWithObjects(&string_class, 1),
                              nullptr);
  EXPECT_EQ(before + 1, drag->changeCount());
  // Traced for the string: 2 after writing, 3 after stringForType(), 4 with the array's reference,
  // then 3 once the item is gone.
  EXPECT_EQ(before + 2, drag->clearContents());
  // The reads' references belong to the pool, the pasteboard's are gone.
  EXPECT_EQ(3u, string->retainCount());
}

}  // namespace
