/*
 * Checks the sandbox queries against entitlement values that the tests set. SetEntitlement stores
 * a value under a key, the query reads it back through a security task, and the switches for
 * failing calls make the task or the read fail. Besides the results, the tests watch ownership:
 * the retain count of a value must be the same after the queries, and no task may be left at the
 * end of a test.
 */
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "native/toolkit.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/foundation/ns_array.h"
#include "platform/foundation/ns_number.h"
#include "platform/foundation/ns_string.h"
#include "platform/testing/entitlements.h"

namespace {

// Both keys have to match the literals in the queries letter for letter; otherwise the queries
// would see no value, and the rows that expect one would fail.
constexpr char kGroups[] = "com.apple.security.application-groups";
constexpr char kSandbox[] = "com.apple.security.app-sandbox";

// The array is autoreleased, so it is valid only while the fixture's pool lives. No texts give an
// empty array, not null.
NSObject* Strings(const std::vector<const char*>& texts) {
  std::vector<NSObject*> strings;
  for (const char* text : texts) {
    strings.push_back(NSString::stringWithUTF8String(text));
  }
  return NSArray::arrayWithObjects(strings.data(), strings.size());
}

class EntitlementFunctionsTest : public testing::Test {
 protected:
  // Runs after the test body but before the fixture's members are destroyed, so the count is read
  // while the entitlements are still in place.
  void TearDown() override {
    // Every task made was released.
    EXPECT_EQ(0u, platform_testing::LiveSecTaskCount());
  }

  // Declared before entitlements_ and so destroyed after it: members go in reverse order, and
  // autoreleased values outlive the settings that refer to them.
  ScopedAutoreleasePool pool_;
  platform_testing::ScopedEntitlements entitlements_;
};

// Rows that expect null take different paths: no value, a value that is not an array, an empty
// array, and an array whose joined text is empty. The last, {""}, passes the count check and
// becomes {0, null} only in new_string.
TEST_F(EntitlementFunctionsTest, ApplicationGroups) {
  struct Case {
    const char* name;
    NSObject* value;       // null: absent
    const char* expected;  // null: {0, null}
  } cases[] = {
      {"absent", nullptr, nullptr},
      {"an empty array", Strings({}), nullptr},
      {"one group", Strings({"group.one"}), "group.one"},
      {"two groups", Strings({"group.one", "group.two"}),
       "group.one\ngroup.two"},
      {"one empty group", Strings({""}), nullptr},
      {"non-BMP text", Strings({"group.\xF0\x9F\x98\x80"}),
       "group.\xF0\x9F\x98\x80"},
      {"a string", NSString::stringWithUTF8String("group.one"), nullptr},
      {"a boolean", const_cast<NSNumber*>(kCFBooleanTrue), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform_testing::SetEntitlement(kGroups, c.value);
    NativeString groups = get_application_groups();
    if (!c.expected) {
      EXPECT_EQ(0, groups.length);
      EXPECT_EQ(nullptr, groups.data);
      continue;
    }
    ASSERT_TRUE(groups.data);
    // Built from the length, so a wrong length shows up even if the bytes are right: two groups
    // give 9 + 1 + 9 = 19 bytes. The terminator is checked separately because the length leaves it
    // out.
    EXPECT_EQ(std::string(c.expected), std::string(groups.data, groups.length));
    EXPECT_EQ('\0', groups.data[groups.length]);
    free_string(&groups);
  }
}

TEST_F(EntitlementFunctionsTest, EachQueryReleasesTheValueItRead) {
  // The queries drain their own pool, so the counts are back when they
  // return.
  struct Case {
    const char* name;
    const char* entitlement;
    NSObject* value;
  } cases[] = {
      {"groups", kGroups, Strings({"group.one"})},
      {"groups of the wrong type", kGroups,
       NSString::stringWithUTF8String("x")},
      {"sandbox", kSandbox, const_cast<NSNumber*>(kCFBooleanTrue)},
      {"sandbox of the wrong type", kSandbox, NSNumber::numberWithInt(1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform_testing::SetEntitlement(c.entitlement, c.value);
    // Read after SetEntitlement, so a reference taken by the setting is already in the count and
    // only what the queries add or drop can change it.
    const NSUInteger before = c.value->retainCount();
    NativeString groups = get_application_groups();
    free_string(&groups);
    is_in_apple_sandbox();
    EXPECT_EQ(before, c.value->retainCount());
    // Clears the key, so the next row's queries see just the entitlement of that row.
    platform_testing::SetEntitlement(c.entitlement, nullptr);
  }
}

// The type decides, not the truth of the value: numberWithBool(true) is a CFBoolean and passes,
// while the number 1 is a CFNumber and gives false.
TEST_F(EntitlementFunctionsTest, SandboxOnlyForTheBooleanTrue) {
  struct Case {
    const char* name;
    const NSObject* value;
    bool expected;
  } cases[] = {
      {"absent", nullptr, false},
      {"true", kCFBooleanTrue, true},
      {"a boolean number true", NSNumber::numberWithBool(true), true},
      {"false", kCFBooleanFalse, false},
      {"the number 1", NSNumber::numberWithInt(1), false},
      {"the string true", NSString::stringWithUTF8String("true"), false},
      {"an array", Strings({"true"}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform_testing::SetEntitlement(kSandbox, c.value);
    EXPECT_EQ(c.expected, is_in_apple_sandbox());
  }
}

TEST_F(EntitlementFunctionsTest, UnreadableEntitlementsGrantNothing) {
  // Both entitlements are set to values that would grant something, so an empty result can come
  // only from the failure being simulated.
  platform_testing::SetEntitlement(kGroups, Strings({"group.one"}));
  platform_testing::SetEntitlement(kSandbox, kCFBooleanTrue);
  struct Case {
    const char* name;
    bool task_fails;
    bool read_fails;
  } cases[] = {
      {"no task", true, false},
      // The error that the read hands back is released (AddressSanitizer's
      // leak check sees it otherwise).
      {"the read fails", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both switches are set in each pass, so the second row turns the first row's task failure off
    // again and reaches the read.
    platform_testing::SetTaskCreationFails(c.task_fails);
    platform_testing::SetEntitlementReadFails(c.read_fails);
    NativeString groups = get_application_groups();
    EXPECT_EQ(0, groups.length);
    EXPECT_EQ(nullptr, groups.data);
    EXPECT_FALSE(is_in_apple_sandbox());
  }
}

}  // namespace
