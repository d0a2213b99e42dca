#include "platform/foundation/ns_array.h"

#include "gtest/gtest.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/foundation/ns_string.h"

namespace {

TEST(NSMutableArrayTest, KeepsTheOrderOfAddsAndRetainsEachElement) {
  ScopedAutoreleasePool pool;
  NSString* first = NSString::stringWithUTF8String("first");
  NSString* second = NSString::stringWithUTF8String("second");
  ScopedTypeRef<NSMutableArray*> array(NSMutableArray::arrayWithCapacity(2),
                                       OwnershipPolicy::kRetain);
  EXPECT_EQ(0u, array->count());
  EXPECT_EQ(nullptr, array->firstObject());
  const NSUInteger before = first->retainCount();
  array->addObject(first);
  array->addObject(second);
  array->addObject(first);
  ASSERT_EQ(3u, array->count());
  EXPECT_EQ(first, array->objectAtIndex(0));
  EXPECT_EQ(second, array->objectAtIndex(1));
  EXPECT_EQ(first, array->objectAtIndex(2));
  EXPECT_EQ(before + 2, first->retainCount());
}

TEST(NSMutableArrayDeathTest, AddingNilAborts) {
  EXPECT_DEATH(
      {
        ScopedAutoreleasePool pool;
        NSMutableArray::arrayWithCapacity(0)->addObject(nullptr);
      },
      "addObject of nil");
}

}  // namespace
