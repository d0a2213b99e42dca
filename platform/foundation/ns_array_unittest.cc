/*
 * Tests arrays for order, reference counts, joining and enumeration. Strings and numbers come from
 * autoreleasing factories, so the open pool holds a reference to them, and the exact counts
 * expected include it. Sizes in the enumeration tests fall on both sides of a batch of 16, where
 * ForIn has to fetch again. Elements compared by pointer show that an array holds the very object
 * it was given, not a copy.
 */
#include "platform/foundation/ns_array.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/foundation/ns_exception.h"
#include "platform/foundation/ns_fast_enumeration.h"
#include "platform/foundation/ns_number.h"
#include "platform/foundation/ns_string.h"

namespace {

NSString* String(const char* text) {
  return NSString::stringWithUTF8String(text);
}

NSArray* ArrayOf(const std::vector<NSObject*>& objects) {
  // An empty vector's data() may be null; with a count of 0 nothing is read through it.
  return NSArray::arrayWithObjects(objects.data(), objects.size());
}

std::string Utf8(const NSString* string) {
  return string->UTF8String();
}

class NSArrayTest : public testing::Test {
 private:
  // Outlives the test body, so objects the body only borrows stay valid throughout.
  ScopedAutoreleasePool pool_;
};

TEST_F(NSArrayTest, AddingAnArrayAppendsItsElementsInOrder) {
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
  // An array may be added to itself: 2 + 2 elements.
  EXPECT_EQ(4u, first->arrayByAddingObjectsFromArray(first)->count());
  // A mutable operand gives its elements at the time of the call.
  NSMutableArray* growing = NSMutableArray::array();
  growing->addObject(b[0]);
  // Holds 3, 1, 2; the add that follows makes `growing` two long but leaves `snapshot` at three.
  NSArray* snapshot = growing->arrayByAddingObjectsFromArray(first);
  growing->addObject(a[0]);
  ASSERT_EQ(3u, snapshot->count());
  EXPECT_EQ(b[0], snapshot->objectAtIndex(0));
  EXPECT_EQ(a[1], snapshot->objectAtIndex(2));
}

TEST_F(NSArrayTest, JoinsDescriptionsWithTheSeparator) {
  struct Case {
    const char* name;
    std::vector<NSObject*> elements;
    const char* separator;
    const char* joined;
  } cases[] = {
      {"empty", {}, "\n", ""},
      {"one", {String("group.a")}, "\n", "group.a"},
      {"two", {String("group.a"), String("group.b")}, "\n", "group.a\ngroup.b"},
      {"empty elements", {String(""), String("")}, ", ", ", "},
      {"numbers",
       {NSNumber::numberWithInt(-3), NSNumber::numberWithBool(true)},
       "+",
       "-3+1"},
      {"non-BMP text",
       {String("\xF0\x9F\x98\x80"), String("x")},
       "\xE2\x80\x94",
       "\xF0\x9F\x98\x80\xE2\x80\x94x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Separators go by position, not by text, so two empty strings still give ", ". A boolean true
    // joins as 1, its description. The non-BMP case checks that surrogate pairs survive the copy
    // unit by unit.
    EXPECT_EQ(c.joined,
              Utf8(ArrayOf(c.elements)
                       ->componentsJoinedByString(String(c.separator))));
  }
}

TEST_F(NSArrayTest, ForInVisitsEveryElementInOrderAcrossBatches) {
  // No batch, a short one, exactly one full, one element over, and 40 as 16 + 16 + 8.
  for (int size : {0, 1, 16, 17, 40}) {
    SCOPED_TRACE(size);
    std::vector<NSObject*> numbers;
    NSMutableArray* mutable_array = NSMutableArray::array();
    for (int i = 0; i < size; ++i) {
      numbers.push_back(NSNumber::numberWithInt(i));
      mutable_array->addObject(numbers.back());
    }
    // Each class has its own countByEnumeratingWithState, so both are run; the cast gives the list
    // one element type.
    for (const NSArray* array :
         {ArrayOf(numbers), static_cast<NSArray*>(mutable_array)}) {
      std::vector<NSObject*> seen;
      for (NSObject* element : ForIn<NSObject>(array)) {
        seen.push_back(element);
      }
      EXPECT_EQ(numbers, seen);
    }
  }
  int visits = 0;
  for (NSObject* element : ForIn<NSObject>(static_cast<NSArray*>(nullptr))) {
    (void)element;
    ++visits;
  }
  EXPECT_EQ(0, visits);
}

TEST_F(NSArrayTest, ChangingAMutableArrayDuringForInRaisesTheMutationError) {
  struct Case {
    const char* name;
    int size;
    int change_at;  // the index whose visit changes the array
    void (*change)(NSMutableArray*);
  } cases[] = {
      {"add", 3, 0,
       [](NSMutableArray* array) {
         array->addObject(NSNumber::numberWithInt(9));
       }},
      {"remove", 3, 1,
       [](NSMutableArray* array) { array->removeObjectAtIndex(0); }},
      {"add at the end of the first batch", 16, 15,
       [](NSMutableArray* array) {
         // Element 15 ends both the batch and the array, so the change has to be noticed with no
         // buffered element left.
         array->addObject(NSNumber::numberWithInt(9));
       }},
      {"insert in a later batch", 20, 17,
       [](NSMutableArray* array) {
         // Index 17 is the second element of the second batch, which starts at 16.
         array->insertObject(NSNumber::numberWithInt(9), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NSMutableArray* array = NSMutableArray::array();
    for (int i = 0; i < c.size; ++i) {
      array->addObject(NSNumber::numberWithInt(i));
    }
    int visited = 0;
    NSException* raised = nullptr;
    try {
      for (NSNumber* number : ForIn<NSNumber>(array)) {
        ++visited;
        // The array was filled with 0, 1, 2 and so on, so an element's value is its index.
        if (number->intValue() == c.change_at) {
          c.change(array);
        }
      }
    } catch (NSException* exception) {
      raised = exception;
    }
    // Ends the test here if nothing was raised, since the checks below dereference `raised`.
    ASSERT_TRUE(raised);
    EXPECT_TRUE(raised->name()->isEqualToString(NSGenericException));
    std::string reason = Utf8(raised->reason());
    EXPECT_NE(std::string::npos,
              reason.find("was mutated while being enumerated."))
        << reason;
    // The element after the change is never reached.
    EXPECT_EQ(c.change_at + 1, visited);
  }
}

TEST_F(NSArrayTest, MutableArrayRetainsWhatItHolds) {
  NSMutableArray* array = NSMutableArray::array();
  NSString* first = String("first");
  NSString* second = String("second");
  array->addObject(first);
  array->insertObject(second, 0);
  // One reference is the pool's, the other the array's.
  EXPECT_EQ(2u, first->retainCount());
  EXPECT_EQ(second, array->objectAtIndexedSubscript(0));
  EXPECT_EQ(first, array->objectAtIndex(1));
  EXPECT_EQ(second, array->firstObject());
  array->removeObject(String("first"));  // an equal string
  EXPECT_EQ(1u, first->retainCount());
  EXPECT_EQ(1u, array->count());
  array->removeAllObjects();
  EXPECT_EQ(nullptr, array->firstObject());
  EXPECT_EQ(1u, second->retainCount());
}

TEST(NSMutableArrayTest, KeepsTheOrderOfAddsAndRetainsEachElement) {
  ScopedAutoreleasePool pool;
  NSString* first = NSString::stringWithUTF8String("first");
  NSString* second = NSString::stringWithUTF8String("second");
  // Declared after the pool, so it releases the array before the pool drains.
  ScopedTypeRef<NSMutableArray*> array(NSMutableArray::arrayWithCapacity(2),
                                       OwnershipPolicy::kRetain);
  EXPECT_EQ(0u, array->count());
  EXPECT_EQ(nullptr, array->firstObject());
  // A baseline, so the check at the end counts just the references the array adds: `first` goes in
  // twice and gains 2.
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
  // The whole block runs in a child process, so the abort does not end the test run.
  EXPECT_DEATH(
      {
        ScopedAutoreleasePool pool;
        NSMutableArray::arrayWithCapacity(0)->addObject(nullptr);
      },
      "addObject of nil");
}

}  // namespace
