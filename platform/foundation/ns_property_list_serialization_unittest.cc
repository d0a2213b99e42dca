#include "platform/foundation/ns_property_list_serialization.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/foundation/cf_error.h"
#include "platform/foundation/ns_array.h"
#include "platform/foundation/ns_data.h"
#include "platform/foundation/ns_number.h"
#include "platform/foundation/ns_string.h"

namespace {

constexpr char kHeader[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";

std::string BytesOf(const NSData* data) {
  return std::string(static_cast<const char*>(data->bytes()), data->length());
}

NSArray* ArrayOf(std::vector<NSObject*> objects) {
  return NSArray::arrayWithObjects(objects.data(), objects.size());
}

class NSPropertyListSerializationTest : public testing::Test {
 private:
  ScopedAutoreleasePool pool_;
};

TEST_F(NSPropertyListSerializationTest, WritesThePlatformsXml) {
  const uint8_t bytes[] = {0, 1, 0xFF};
  struct Case {
    const char* name;
    NSObject* plist;
    std::string body;
  } cases[] = {
      {"string", NSString::stringWithUTF8String("a&b<c>"),
       "<string>a&amp;b&lt;c&gt;</string>\n"},
      {"empty array", ArrayOf({}), "<array/>\n"},
      {"strings",
       ArrayOf({NSString::stringWithUTF8String("x"),
                NSString::stringWithUTF8String("")}),
       "<array>\n\t<string>x</string>\n\t<string></string>\n</array>\n"},
      {"data", NSData::dataWithBytes(bytes, sizeof(bytes)),
       "<data>\nAAH/\n</data>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NSData* data = NSPropertyListSerialization::dataWithPropertyList(
        c.plist, NSPropertyListXMLFormat_v1_0, 0, nullptr);
    ASSERT_TRUE(data);
    EXPECT_EQ(kHeader + c.body + "</plist>\n", BytesOf(data));
  }
}

TEST_F(NSPropertyListSerializationTest, FailsForWhatItCannotWrite) {
  struct Case {
    const char* name;
    NSObject* plist;
    NSPropertyListFormat format;
  } cases[] = {
      {"nil", nullptr, NSPropertyListXMLFormat_v1_0},
      {"number", NSNumber::numberWithInt(1), NSPropertyListXMLFormat_v1_0},
      {"number in an array", ArrayOf({NSNumber::numberWithInt(1)}),
       NSPropertyListXMLFormat_v1_0},
      {"OpenStep format", NSString::stringWithUTF8String("x"),
       NSPropertyListOpenStepFormat},
      {"binary format", NSString::stringWithUTF8String("x"),
       NSPropertyListBinaryFormat_v1_0},
      {"unknown format", NSString::stringWithUTF8String("x"), 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(nullptr, NSPropertyListSerialization::dataWithPropertyList(
                           c.plist, c.format, 0, nullptr));
    NSError* error = nullptr;
    EXPECT_EQ(nullptr, NSPropertyListSerialization::dataWithPropertyList(
                           c.plist, c.format, 0, &error));
    ASSERT_TRUE(error);
    EXPECT_STREQ("NSCocoaErrorDomain", error->domain()->UTF8String());
    EXPECT_EQ(NSPropertyListWriteInvalidError, error->code());
  }
}

}  // namespace
