/*
 * Checks the type id of sample objects, the contents and ownership of a new CFError, and the abort
 * on a null reference.
 */
#include "platform/foundation/cf_base.h"

#include "gtest/gtest.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/foundation/cf_error.h"
#include "platform/foundation/ns_array.h"
#include "platform/foundation/ns_dictionary.h"
#include "platform/foundation/ns_number.h"
#include "platform/foundation/ns_string.h"

namespace {

class CFBaseTest : public testing::Test {
 private:
  // Open for the whole test, so the autoreleased sample objects live until its body has finished.
  ScopedAutoreleasePool pool_;
};

TEST_F(CFBaseTest, TypeIdsTellTheKindsApart) {
  struct Case {
    const char* name;
    CFTypeRef object;
    CFTypeID type;
  } cases[] = {
      {"array", NSArray::arrayWithObjects(nullptr, 0), CFArrayGetTypeID()},
      {"mutable array", NSMutableArray::array(), CFArrayGetTypeID()},
      {"true", kCFBooleanTrue, CFBooleanGetTypeID()},
      {"boolean number", NSNumber::numberWithBool(false), CFBooleanGetTypeID()},
      {"integer", NSNumber::numberWithInt(1), CFNumberGetTypeID()},
      {"double", NSNumber::numberWithDouble(1.5), CFNumberGetTypeID()},
      {"string", NSString::stringWithUTF8String("x"), CFStringGetTypeID()},
      {"dictionary", NSDictionary::dictionaryWithObjects(nullptr, nullptr, 0),
       CFDictionaryGetTypeID()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This alone would pass if two id functions returned the same value, hence the inequality
    // checks after the loop.
    EXPECT_EQ(c.type, CFGetTypeID(c.object));
  }
  // The ids themselves are distinct.
  EXPECT_NE(CFArrayGetTypeID(), CFBooleanGetTypeID());
  EXPECT_NE(CFBooleanGetTypeID(), CFNumberGetTypeID());
  EXPECT_NE(CFNumberGetTypeID(), CFStringGetTypeID());
  EXPECT_TRUE(CFBooleanGetValue(kCFBooleanTrue));
  EXPECT_FALSE(CFBooleanGetValue(kCFBooleanFalse));
}

TEST_F(CFBaseTest, AnErrorCarriesItsDomainAndCode) {
  CFErrorRef error =
      CFErrorCreate(kCFAllocatorDefault, kCFErrorDomainPOSIX, 13, nullptr);
  EXPECT_EQ(13, CFErrorGetCode(error));
  EXPECT_TRUE(CFErrorGetDomain(error)->isEqualToString(kCFErrorDomainPOSIX));
  // Created with one reference that no pool holds, so the test has to release it.
  EXPECT_EQ(1, CFGetRetainCount(error));
  CFRelease(error);
}

TEST_F(CFBaseTest, TypeIdOfNullAborts) {
  // The call aborts in a child process; the pattern matches the function name that CFGetTypeID
  // passes to CheckNotNull.
  EXPECT_DEATH(CFGetTypeID(nullptr), "CFGetTypeID of a null reference");
}

}  // namespace
