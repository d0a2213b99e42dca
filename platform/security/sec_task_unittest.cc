/*
 * Checks entitlement reads for names that are present, absent, replaced and removed, and the two
 * forced failures. The tests own what the create and copy functions return and release it
 * themselves, with retain counts showing who holds a value. After each test the fixture expects
 * that no task is left alive.
 */
#include "platform/security/sec_task.h"

#include "gtest/gtest.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/foundation/ns_number.h"
#include "platform/foundation/ns_string.h"
#include "platform/testing/entitlements.h"

namespace {

using platform_testing::LiveSecTaskCount;
using platform_testing::ScopedEntitlements;
using platform_testing::SetEntitlement;

class SecTaskTest : public testing::Test {
 protected:
  // Runs before the fixture's members are destroyed, so a task that was only waiting for pool_ to
  // drain would still be counted here.
  void TearDown() override { EXPECT_EQ(0u, LiveSecTaskCount()); }

  ScopedAutoreleasePool pool_;
  ScopedEntitlements entitlements_;
};

TEST_F(SecTaskTest, ReadsTheEntitlementTable) {
  CFStringRef name = NSString::stringWithUTF8String("com.example.flag");
  SetEntitlement("com.example.flag", kCFBooleanTrue);
  SecTaskRef task = SecTaskCreateFromSelf(kCFAllocatorDefault);
  ASSERT_TRUE(task);
  EXPECT_EQ(1u, LiveSecTaskCount());

  CFErrorRef error = nullptr;
  CFTypeRef value = SecTaskCopyValueForEntitlement(task, name, &error);
  EXPECT_EQ(kCFBooleanTrue, value);
  EXPECT_EQ(nullptr, error);
  CFRelease(value);

  // An absent name gives null and leaves the error null too, which tells it apart from a failed
  // read.
  CFTypeRef absent = SecTaskCopyValueForEntitlement(
      task, NSString::stringWithUTF8String("com.example.other"), &error);
  EXPECT_EQ(nullptr, absent);
  EXPECT_EQ(nullptr, error);

  // A copy is the caller's reference: the table keeps its own.
  NSNumber* number = NSNumber::numberWithInt(5);
  SetEntitlement("com.example.flag", number);
  // The number counts 1 when made, 2 with the table's reference, 3 with the copy, 2 after
  // CFRelease, and 1 once the entry is removed.
  EXPECT_EQ(2u, number->retainCount());
  value = SecTaskCopyValueForEntitlement(task, name, nullptr);
  EXPECT_EQ(number, value);
  EXPECT_EQ(3u, number->retainCount());
  CFRelease(value);
  SetEntitlement("com.example.flag", nullptr);
  EXPECT_EQ(1u, number->retainCount());
  EXPECT_EQ(nullptr, SecTaskCopyValueForEntitlement(task, name, nullptr));
  // Balances SecTaskCreateFromSelf; without it the live count would still be 1 in TearDown.
  CFRelease(task);
}

TEST_F(SecTaskTest, FailuresAreSetByTheDesktop) {
  platform_testing::SetTaskCreationFails(true);
  EXPECT_EQ(nullptr, SecTaskCreateFromSelf(kCFAllocatorDefault));
  // Turned off again because the rest of the test needs a real task.
  platform_testing::SetTaskCreationFails(false);

  // The name is in the table, so the null result below comes from the forced failure and not from
  // a missing entry.
  SetEntitlement("com.example.flag", kCFBooleanTrue);
  platform_testing::SetEntitlementReadFails(true);
  SecTaskRef task = SecTaskCreateFromSelf(kCFAllocatorDefault);
  ASSERT_TRUE(task);
  CFErrorRef error = nullptr;
  EXPECT_EQ(
      nullptr,
      SecTaskCopyValueForEntitlement(
          task, NSString::stringWithUTF8String("com.example.flag"), &error));
  ASSERT_TRUE(error);
  EXPECT_NE(0, CFErrorGetCode(error));
  // The failed read created this error for the caller, so it is released here like any other copy.
  CFRelease(error);
  CFRelease(task);
}

}  // namespace
