#include "platform/foundation/ns_set.h"

#include "gtest/gtest.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/foundation/ns_number.h"
#include "platform/foundation/ns_string.h"
#include "platform/foundation/scoped_typeref.h"

namespace {

class NSMutableSetTest : public testing::Test {
 protected:
  ScopedAutoreleasePool pool_;
};

TEST_F(NSMutableSetTest, EqualMembersAreOneMember) {
  NSMutableSet* set = NSMutableSet::set();
  NSString* first = NSString::stringWithUTF8String("x");
  set->addObject(first);
  set->addObject(NSString::stringWithUTF8String("x"));
  set->addObject(NSNumber::numberWithInt(1));
  EXPECT_EQ(2u, set->count());
  EXPECT_TRUE(set->containsObject(NSString::stringWithUTF8String("x")));
  // The first of equal members stays.
  EXPECT_EQ(first, set->member(NSString::stringWithUTF8String("x")));
  EXPECT_FALSE(set->containsObject(NSString::stringWithUTF8String("y")));
  EXPECT_FALSE(set->containsObject(nullptr));
}

TEST_F(NSMutableSetTest, MembersAreRetainedUntilRemoved) {
  ScopedTypeRef<NSMutableSet*> set(NSObject::alloc<NSMutableSet>(),
                                   OwnershipPolicy::kAssume);
  ScopedTypeRef<NSString*> member(NSString::stringWithUTF8String("m"),
                                  OwnershipPolicy::kRetain);
  const NSUInteger count = member->retainCount();
  set->addObject(member.get());
  set->addObject(member.get());
  EXPECT_EQ(count + 1, member->retainCount());
  set->removeObject(NSString::stringWithUTF8String("m"));
  EXPECT_EQ(count, member->retainCount());
  EXPECT_EQ(0u, set->count());
  set->removeObject(member.get());
  EXPECT_EQ(0u, set->count());
}

}  // namespace
