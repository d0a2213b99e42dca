/*
 * Checks that a box keeps an object's address without owning the object, and that boxes compare
 * and hash by that address, alone and as set members.
 */
#include "platform/foundation/ns_value.h"

#include "gtest/gtest.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/foundation/ns_set.h"
#include "platform/foundation/ns_string.h"
#include "platform/foundation/scoped_typeref.h"

namespace {

class NSValueTest : public testing::Test {
 protected:
  ScopedAutoreleasePool pool_;
};

TEST_F(NSValueTest, BoxKeepsThePointerWithoutRetainingIt) {
  ScopedTypeRef<NSString*> object(NSString::stringWithUTF8String("o"),
                                  OwnershipPolicy::kRetain);
  // A baseline rather than a fixed number, since the pool and the holder may both have references.
  const NSUInteger count = object->retainCount();
  NSValue* value = NSValue::valueWithNonretainedObject(object.get());
  EXPECT_EQ(object.get(), value->nonretainedObjectValue());
  EXPECT_EQ(count, object->retainCount());
  NSMutableSet* set = NSMutableSet::set();
  set->addObject(value);
  // The set keeps the box, and this must not reach through to the string.
  EXPECT_EQ(count, object->retainCount());
  EXPECT_EQ(
      nullptr,
      NSValue::valueWithNonretainedObject(nullptr)->nonretainedObjectValue());
}

TEST_F(NSValueTest, BoxesAreEqualExactlyForTheSameObject) {
  // Two equal strings are still two objects.
  NSString* a = NSString::stringWithUTF8String("same");
  NSString* b = NSString::stringWithUTF8String("same");
  // Without this premise the "equal objects" row would not show that the box ignores the objects'
  // own isEqual.
  ASSERT_TRUE(a->isEqual(b));
  struct Case {
    const char* name;
    const NSObject* left;
    const NSObject* right;
    bool equal;
  } cases[] = {
      {"same object", a, a, true},
      {"equal objects", a, b, false},
      {"nil and nil", nullptr, nullptr, true},
      {"object and nil", a, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NSValue* left = NSValue::valueWithNonretainedObject(c.left);
    NSValue* right = NSValue::valueWithNonretainedObject(c.right);
    EXPECT_EQ(c.equal, left->isEqual(right));
    EXPECT_EQ(c.equal, right->isEqual(left));
    // Hashes are compared for equal boxes alone, because unequal ones are allowed to collide.
    if (c.equal) {
      EXPECT_EQ(left->hash(), right->hash());
    }
    NSMutableSet* set = NSMutableSet::set();
    set->addObject(left);
    // Membership depends on hash and isEqual together, so a mismatch between them would show here.
    EXPECT_EQ(c.equal, set->containsObject(right));
  }
  // A box is not equal to the object it holds.
  EXPECT_FALSE(NSValue::valueWithNonretainedObject(a)->isEqual(a));
}

}  // namespace
