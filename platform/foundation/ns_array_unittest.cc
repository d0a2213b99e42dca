#include "platform/foundation/ns_array.h"

#include "gtest/gtest.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/foundation/ns_number.h"
#include "platform/foundation/ns_string.h"

namespace {

TEST(NSArrayTest, AddingAnArrayAppendsItsElementsInOrder) {
  ScopedAutoreleasePool pool;
  NSObject* a[] = {NSNumber::numberWithInt(1), NSNumber::numberWithInt(2)};
  NSObject* b[] = {NSNumber::numberWithInt(3)};
  NSArray* first = NSArray::arrayWithObjects(a, 2);
  NSArray* second = NSArray::arrayWithObjects(b, 1);

  NSArray* joined = first->arrayByAddingObjectsFromArray(second);
  ASSERT_EQ(3u, joined->count());
  EXPECT_EQ(a[0], joined->objectAtIndex(0));
  EXPECT_EQ(a[1], joined->objectAtIndex(1));
  EXPECT_EQ(b[0], joined->objectAtIndex(2));
  // Neither operand changes; the new array holds its own references.
  EXPECT_EQ(2u, first->count());
  EXPECT_EQ(1u, second->count());
  EXPECT_EQ(3u, b[0]->retainCount());  // the pool's, `second`'s, `joined`'s

  EXPECT_EQ(2u, first->arrayByAddingObjectsFromArray(nullptr)->count());
  EXPECT_EQ(4u, first->arrayByAddingObjectsFromArray(first)->count());
}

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
