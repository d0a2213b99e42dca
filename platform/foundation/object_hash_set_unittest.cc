#include "platform/foundation/object_hash_set.h"

#include <stddef.h>

#include <random>
#include <set>
#include <vector>

#include "gtest/gtest.h"
#include "platform/foundation/scoped_typeref.h"

namespace {

// Equal only to itself, with a hash chosen by the test, so that members
// collide as often as the test wants.
class Keyed : public NSObject {
 public:
  explicit Keyed(NSUInteger hash) : hash_(hash) {}
  NSUInteger hash() const override { return hash_; }

 private:
  ~Keyed() override = default;
  const NSUInteger hash_;
};

std::vector<ScopedTypeRef<NSObject*>> MakeObjects(size_t count,
                                                  NSUInteger distinct_hashes) {
  std::vector<ScopedTypeRef<NSObject*>> objects;
  for (size_t i = 0; i < count; ++i) {
    objects.emplace_back(NSObject::alloc<Keyed>(i % distinct_hashes),
                         OwnershipPolicy::kAssume);
  }
  return objects;
}

// Random insertions and erasures, checked after each against a plain set;
// with few distinct hashes every probe runs through long runs of
// collisions, which erasure has to keep unbroken (wrapping around the end
// of the slots too).
TEST(ObjectHashSetTest, AgreesWithAPlainSetUnderInsertionAndErasure) {
  for (NSUInteger distinct_hashes :
       {NSUInteger{1}, NSUInteger{3}, NSUInteger{1000}}) {
    SCOPED_TRACE(distinct_hashes);
    std::vector<ScopedTypeRef<NSObject*>> objects =
        MakeObjects(200, distinct_hashes);
    ObjectHashSet table;
    std::set<NSObject*> expected;
    std::mt19937 random(7);
    for (int step = 0; step < 3000; ++step) {
      NSObject* object = objects[random() % objects.size()].get();
      if (random() % 3 != 0) {
        EXPECT_EQ(expected.insert(object).second, table.Insert(object));
      } else {
        ScopedTypeRef<NSObject*> removed = table.Erase(object);
        EXPECT_EQ(expected.erase(object) == 1, removed.get() == object);
      }
      ASSERT_EQ(expected.size(), table.size());
      for (const ScopedTypeRef<NSObject*>& each : objects) {
        ASSERT_EQ(expected.contains(each.get()) ? each.get() : nullptr,
                  table.Find(each.get()))
            << "step " << step;
      }
    }
  }
}

TEST(ObjectHashSetTest, HoldsOneReferencePerMember) {
  std::vector<ScopedTypeRef<NSObject*>> objects = MakeObjects(2, 1);
  NSObject* kept = objects[0].get();
  NSObject* erased = objects[1].get();
  {
    ObjectHashSet table;
    EXPECT_TRUE(table.Insert(kept));
    EXPECT_FALSE(table.Insert(kept));
    EXPECT_TRUE(table.Insert(erased));
    EXPECT_EQ(2u, kept->retainCount());
    ScopedTypeRef<NSObject*> removed = table.Erase(erased);
    // Handed over, not dropped.
    EXPECT_EQ(2u, erased->retainCount());
    removed.reset();
    EXPECT_EQ(1u, erased->retainCount());
    EXPECT_FALSE(table.Erase(erased));
  }
  // The table's end drops what it held.
  EXPECT_EQ(1u, kept->retainCount());
}

TEST(ObjectHashSetTest, EmptyTableFindsNothing) {
  std::vector<ScopedTypeRef<NSObject*>> objects = MakeObjects(1, 1);
  ObjectHashSet table;
  EXPECT_EQ(nullptr, table.Find(objects[0].get()));
  EXPECT_FALSE(table.Erase(objects[0].get()));
  EXPECT_EQ(0u, table.size());
}

}  // namespace
