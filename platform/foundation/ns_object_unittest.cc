#include "platform/foundation/ns_object.h"

#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/foundation/cf_base.h"
#include "platform/foundation/ns_number.h"
#include "platform/foundation/scoped_typeref.h"

namespace {

// Counts its deallocations, so that tests see exactly when the last
// reference went.
class Tracked : public NSObject {
 public:
  explicit Tracked(int* deallocations) : deallocations_(deallocations) {}

 protected:
  ~Tracked() override { ++*deallocations_; }

 private:
  int* const deallocations_;
};

TEST(NSObjectTest, LastReleaseDeallocates) {
  int deallocations = 0;
  Tracked* object = NSObject::alloc<Tracked>(&deallocations);
  EXPECT_EQ(1u, object->retainCount());
  object->retain();
  EXPECT_EQ(2u, object->retainCount());
  CFRetain(object);
  EXPECT_EQ(3, CFGetRetainCount(object));
  CFRelease(object);
  object->release();
  EXPECT_EQ(0, deallocations);
  object->release();
  EXPECT_EQ(1, deallocations);
}

TEST(NSObjectTest, ConcurrentRetainsAndReleasesBalance) {
  int deallocations = 0;
  Tracked* object = NSObject::alloc<Tracked>(&deallocations);
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([object] {
      for (int i = 0; i < kRounds; ++i) {
        object->retain();
        object->release();
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(1u, object->retainCount());
  EXPECT_EQ(0, deallocations);
  object->release();
  EXPECT_EQ(1, deallocations);
}

TEST(NSObjectTest, ConstantsIgnoreReferenceCounting) {
  const NSUInteger before = kCFBooleanTrue->retainCount();
  CFRelease(kCFBooleanTrue);
  CFRelease(kCFBooleanTrue);
  EXPECT_EQ(NSUIntegerMax, before);
  EXPECT_EQ(NSUIntegerMax, kCFBooleanTrue->retainCount());
  EXPECT_TRUE(CFBooleanGetValue(kCFBooleanTrue));
  EXPECT_FALSE(CFBooleanGetValue(kCFBooleanFalse));
}

TEST(NSObjectDeathTest, CFReleaseOfNullAborts) {
  EXPECT_DEATH(CFRelease(nullptr), "CFRelease of a null reference");
}

TEST(AutoreleasePoolTest, PopReleasesWhatWasAutoreleasedInside) {
  int deallocations = 0;
  void* outer = objc_autoreleasePoolPush();
  NSObject::alloc<Tracked>(&deallocations)->autorelease();
  void* inner = objc_autoreleasePoolPush();
  NSObject::alloc<Tracked>(&deallocations)->autorelease();
  NSObject::alloc<Tracked>(&deallocations)->autorelease();
  objc_autoreleasePoolPop(inner);
  EXPECT_EQ(2, deallocations);
  objc_autoreleasePoolPop(outer);
  EXPECT_EQ(3, deallocations);
}

TEST(AutoreleasePoolTest, PoppingAnOuterPoolClosesTheInnerOnes) {
  int deallocations = 0;
  void* outer = objc_autoreleasePoolPush();
  objc_autoreleasePoolPush();
  NSObject::alloc<Tracked>(&deallocations)->autorelease();
  objc_autoreleasePoolPop(outer);
  EXPECT_EQ(1, deallocations);
}

TEST(AutoreleasePoolTest, PoolsArePerThread) {
  int deallocations = 0;
  void* pool = objc_autoreleasePoolPush();
  NSObject::alloc<Tracked>(&deallocations)->autorelease();
  // Another thread's pools neither see nor drain this thread's objects; its
  // own objects drain when it ends.
  int other_deallocations = 0;
  std::thread([&other_deallocations] {
    void* other_pool = objc_autoreleasePoolPush();
    objc_autoreleasePoolPop(other_pool);
    NSObject::alloc<Tracked>(&other_deallocations)->autorelease();
  }).join();
  EXPECT_EQ(1, other_deallocations);
  EXPECT_EQ(0, deallocations);
  objc_autoreleasePoolPop(pool);
  EXPECT_EQ(1, deallocations);
}

TEST(ScopedTypeRefTest, AssumeAndRetainAreExplicit) {
  int deallocations = 0;
  Tracked* object = NSObject::alloc<Tracked>(&deallocations);
  {
    ScopedTypeRef<Tracked*> assumed(object, OwnershipPolicy::kAssume);
    ScopedTypeRef<Tracked*> retained(object, OwnershipPolicy::kRetain);
    EXPECT_EQ(2u, object->retainCount());
    ScopedTypeRef<Tracked*> copy = retained;
    EXPECT_EQ(3u, object->retainCount());
    ScopedTypeRef<Tracked*> moved = std::move(copy);
    EXPECT_FALSE(copy);
    EXPECT_EQ(3u, object->retainCount());
    moved.reset();
    EXPECT_EQ(2u, object->retainCount());
    Tracked* released = retained.release();
    EXPECT_EQ(object, released);
    EXPECT_EQ(2u, object->retainCount());
    released->release();
  }
  EXPECT_EQ(1, deallocations);
}

}  // namespace
