/*
 * Checks look-up by equal keys, the reference counts across insert, replace and remove, and the
 * special treatment of "@" keys in valueForKey. Each test gets a fresh pool and an empty
 * dictionary from the fixture.
 */
#include "platform/foundation/ns_mutable_dictionary.h"

#include "gtest/gtest.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/foundation/ns_number.h"
#include "platform/foundation/ns_string.h"
#include "platform/foundation/scoped_typeref.h"

namespace {

class NSMutableDictionaryTest : public testing::Test {
 protected:
  // A key made afresh, so that look-ups go by equality, not identity.
  static NSString* Key(const char* text) {
    return NSString::stringWithUTF8String(text);
  }

  // Declared before dictionary_, so the pool exists when the dictionary is made and is destroyed
  // after it.
  ScopedAutoreleasePool pool_;
  // alloc hands over a reference that the caller owns; kAssume takes it without a further retain.
  ScopedTypeRef<NSMutableDictionary*> dictionary_{
      NSObject::alloc<NSMutableDictionary>(), OwnershipPolicy::kAssume};
};

TEST_F(NSMutableDictionaryTest, KeysAreComparedByValue) {
  NSNumber* object = NSNumber::numberWithInt(1);
  dictionary_->setValue(object, Key("-1"));
  // Compares pointers: the very object that was stored must come back, not an equal one.
  EXPECT_EQ(object, dictionary_->objectForKey(Key("-1")));
  EXPECT_EQ(object, dictionary_->valueForKey(Key("-1")));
  EXPECT_EQ(nullptr, dictionary_->objectForKey(Key("1")));
  EXPECT_EQ(1u, dictionary_->count());
}

TEST_F(NSMutableDictionaryTest, EntriesRetainAndReleaseKeyAndObject) {
  ScopedTypeRef<NSNumber*> first(NSNumber::numberWithInt(1),
                                 OwnershipPolicy::kRetain);
  ScopedTypeRef<NSNumber*> second(NSNumber::numberWithInt(2),
                                  OwnershipPolicy::kRetain);
  ScopedTypeRef<NSString*> key(Key("7"), OwnershipPolicy::kRetain);
  // Counts are compared with these baselines, not with fixed numbers, because the test's own
  // references and pending autoreleases are included in them.
  const NSUInteger key_count = key->retainCount();
  const NSUInteger object_count = first->retainCount();

  dictionary_->setObject(first.get(), key.get());
  EXPECT_EQ(key_count + 1, key->retainCount());
  EXPECT_EQ(object_count + 1, first->retainCount());

  // Replacing keeps the first key and releases the old object.
  dictionary_->setValue(second.get(), Key("7"));
  EXPECT_EQ(object_count, first->retainCount());
  // The second Key("7") is equal but a separate object. The original's count staying one above the
  // baseline shows that the dictionary did not swap keys.
  EXPECT_EQ(key_count + 1, key->retainCount());
  EXPECT_EQ(second.get(), dictionary_->objectForKey(key.get()));

  // A nil value removes, as removeObjectForKey: does.
  dictionary_->setValue(nullptr, Key("7"));
  EXPECT_EQ(nullptr, dictionary_->objectForKey(key.get()));
  EXPECT_EQ(key_count, key->retainCount());
  EXPECT_EQ(0u, dictionary_->count());

  dictionary_->setObject(first.get(), key.get());
  dictionary_->removeObjectForKey(Key("7"));
  // The second call finds no entry and must leave the counts alone.
  dictionary_->removeObjectForKey(Key("7"));
  EXPECT_EQ(object_count, first->retainCount());
  EXPECT_EQ(0u, dictionary_->count());
}

TEST_F(NSMutableDictionaryTest, KeysStartingWithAnAtNameProperties) {
  dictionary_->setValue(NSNumber::numberWithInt(1), Key("a"));
  dictionary_->setValue(NSNumber::numberWithInt(2), Key("@count"));
  // objectForKey: finds the entry, valueForKey: the property.
  EXPECT_EQ(2, static_cast<NSNumber*>(dictionary_->objectForKey(Key("@count")))
                   ->intValue());
  // valueForKey returns an NSObject*, so the cast also checks the type; the ASSERT stops the test
  // before a null result is used.
  auto* count =
      dynamic_cast<NSNumber*>(dictionary_->valueForKey(Key("@count")));
  ASSERT_NE(nullptr, count);
  EXPECT_EQ(2, count->intValue());
  EXPECT_EQ(nullptr, dictionary_->valueForKey(Key("@other")));
}

}  // namespace
