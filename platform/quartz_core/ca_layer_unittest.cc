/*
 * Checks tree membership, property ownership and default values of layers, mostly through exact
 * retain counts. A layer under test counts one for the test's own reference and one more for a
 * parent or a contents property that holds it. The cycle checks are death tests, since addSublayer
 * aborts the process.
 */
#include "platform/quartz_core/ca_layer.h"

#include <vector>

#include "gtest/gtest.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/foundation/scoped_typeref.h"
#include "platform/quartz_core/ca_layer_host.h"
#include "platform/testing/trees.h"

namespace {

using platform_testing::Sublayers;

// Takes over the reference that alloc returns instead of adding one, so a new layer starts at a
// count of 1. The exact counts in the tests depend on this.
ScopedTypeRef<CALayer*> NewLayer() {
  return ScopedTypeRef<CALayer*>(NSObject::alloc<CALayer>(),
                                 OwnershipPolicy::kAssume);
}

class CALayerTest : public testing::Test {
 private:
  // Objects autoreleased in a test stay retained until their pool drains, so a test that must see
  // the release earlier opens an inner pool.
  ScopedAutoreleasePool pool_;
};

TEST_F(CALayerTest, SuperlayerRetainsItsSublayersInOrder) {
  ScopedTypeRef<CALayer*> parent = NewLayer();
  ScopedTypeRef<CALayer*> first = NewLayer();
  ScopedTypeRef<CALayer*> second = NewLayer();
  EXPECT_EQ(nullptr, parent->sublayers());
  parent->addSublayer(first.get());
  parent->addSublayer(second.get());
  // One reference is the test's own and the other belongs to the parent's list.
  EXPECT_EQ(2u, first->retainCount());
  EXPECT_EQ(parent.get(), first->superlayer());
  EXPECT_EQ((std::vector<CALayer*>{first.get(), second.get()}),
            Sublayers(parent.get()));

  first->removeFromSuperlayer();
  EXPECT_EQ(nullptr, first->superlayer());
  EXPECT_EQ(1u, first->retainCount());
  EXPECT_EQ(std::vector<CALayer*>{second.get()}, Sublayers(parent.get()));
  first->removeFromSuperlayer();  // no superlayer: nothing
  EXPECT_EQ(1u, first->retainCount());
}

TEST_F(CALayerTest, AddingToAnotherLayerMovesTheSublayer) {
  ScopedTypeRef<CALayer*> old_parent = NewLayer();
  ScopedTypeRef<CALayer*> new_parent = NewLayer();
  ScopedTypeRef<CALayer*> child = NewLayer();
  old_parent->addSublayer(child.get());
  new_parent->addSublayer(child.get());
  // The move left the old parent without children, and its getter returns null then, not an empty
  // array.
  EXPECT_EQ(nullptr, old_parent->sublayers());
  EXPECT_EQ(new_parent.get(), child->superlayer());
  EXPECT_EQ(2u, child->retainCount());
  // Adding again to the same parent moves it to the front, still once.
  ScopedTypeRef<CALayer*> other = NewLayer();
  new_parent->addSublayer(other.get());
  new_parent->addSublayer(child.get());
  EXPECT_EQ((std::vector<CALayer*>{other.get(), child.get()}),
            Sublayers(new_parent.get()));
  // Still the test's reference and one from the parent: the second add gave back the reference
  // that the list held before.
  EXPECT_EQ(2u, child->retainCount());
}

TEST_F(CALayerTest, ADeallocatedSuperlayerLetsGoOfItsSublayers) {
  ScopedTypeRef<CALayer*> child = NewLayer();
  {
    // This is the only reference to the parent, so the end of the block destroys it while the
    // child lives on.
    ScopedTypeRef<CALayer*> parent = NewLayer();
    parent->addSublayer(child.get());
  }
  // The parent's destructor cleared this pointer. As it is not retained, it would otherwise still
  // point to the freed parent.
  EXPECT_EQ(nullptr, child->superlayer());
  EXPECT_EQ(1u, child->retainCount());
}

TEST_F(CALayerTest, ObjectPropertiesAreRetainedAndReplacedOnesReleased) {
  ScopedTypeRef<CALayer*> layer = NewLayer();
  ScopedTypeRef<CALayer*> first = NewLayer();
  ScopedTypeRef<CALayer*> second = NewLayer();
  // A layer is an NSObject, so it can serve as contents, and its retain count shows what the
  // property does.
  layer->setContents(first.get());
  EXPECT_EQ(2u, first->retainCount());
  layer->setContents(second.get());
  EXPECT_EQ(1u, first->retainCount());
  EXPECT_EQ(2u, second->retainCount());
  // The getter's object outlives the current pool, even if replaced.
  {
    ScopedAutoreleasePool pool;
    NSObject* shown = layer->contents();
    // `second` counts 2 before the getter (the test and the property), 3 after it, and 2 once the
    // property lets go. The inner pool's drain then brings it to 1.
    layer->setContents(nullptr);
    EXPECT_EQ(second.get(), shown);
    EXPECT_EQ(2u, second->retainCount());
  }
  EXPECT_EQ(1u, second->retainCount());
}

TEST_F(CALayerTest, PropertiesStartAtTheirDefaults) {
  ScopedTypeRef<CALayer*> layer = NewLayer();
  EXPECT_EQ(CGPointMake(0, 0), layer->position());
  EXPECT_EQ(CGRectMake(0, 0, 0, 0), layer->bounds());
  EXPECT_EQ(kCALayerNotSizable, layer->autoresizingMask());
  EXPECT_EQ(nullptr, layer->borderColor());
  EXPECT_EQ(0.0, layer->borderWidth());
  EXPECT_FALSE(layer->isHidden());
  EXPECT_EQ(nullptr, layer->contents());
  EXPECT_EQ(1.0, layer->contentsScale());
  ScopedTypeRef<CALayerHost*> host(NSObject::alloc<CALayerHost>(),
                                   OwnershipPolicy::kAssume);
  EXPECT_EQ(0u, host->contextId());
  host->setContextId(42);
  EXPECT_EQ(42u, host->contextId());
}

TEST_F(CALayerTest, AddingAnAncestorAborts) {
  ScopedTypeRef<CALayer*> parent = NewLayer();
  ScopedTypeRef<CALayer*> child = NewLayer();
  parent->addSublayer(child.get());
  // The death test runs the statement in a child process, so the abort leaves this process and its
  // tree as they were. The walk goes from the child to the parent and stops there, at its second
  // step.
  EXPECT_DEATH(child->addSublayer(parent.get()), "cycle");
  // Here the walk stops at its first step, because it begins with the layer that is being added
  // to.
  EXPECT_DEATH(child->addSublayer(child.get()), "cycle");
}

}  // namespace
