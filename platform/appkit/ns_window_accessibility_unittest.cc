// How windows answer accessibility messages: through their runtime class.

#include "gtest/gtest.h"
#include "platform/appkit/ns_accessibility.h"
#include "platform/appkit/ns_window.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/objc/runtime.h"
#include "platform/testing/accessibility.h"
#include "platform/testing/main_thread.h"
#include "platform/testing/runtime.h"
#include "platform/testing/windows.h"

namespace {

using platform_testing::MainThreadRef;
using platform_testing::RunOnMainThread;

// Gives the link role whatever the attribute, which the base class does not return, so a test can
// tell which implementation ran.
id SubclassChildren(id self, SEL selector, NSString* attribute) {
  return NSAccessibilityLinkRole;
}

// Gives each test a window and a pool. pool_ is declared first and so destroyed last, which keeps
// what the helpers autorelease valid for the whole test body.
class NSWindowAccessibilityTest : public testing::Test {
 protected:
  NSWindowAccessibilityTest()
      : window_(platform_testing::NewWindow(NSMakeRect(0, 0, 10, 10))) {}

  // What the window answers on the main thread, where AppKit asks; kept
  // in the test's pool, since the main thread's drains after the call.
  NSObject* Attribute(NSString* attribute) {
    NSObject* value = nullptr;
    RunOnMainThread([&] {
      value = window_->accessibilityAttributeValue(attribute);
      if (value) {
        // Taken while the main thread's pool still holds the value; the autorelease after the call
        // balances it on the test's thread.
        value->retain();
      }
    });
    return value ? value->autorelease() : nullptr;
  }
  // Hands its value over to the test's pool in the same way as Attribute.
  NSObject* Focused() {
    NSObject* value = nullptr;
    RunOnMainThread([&] {
      value = window_->accessibilityFocusedUIElement();
      if (value) {
        value->retain();
      }
    });
    return value ? value->autorelease() : nullptr;
  }

  ScopedAutoreleasePool pool_;
  MainThreadRef<NSWindow*> window_;
};

TEST_F(NSWindowAccessibilityTest, WindowsAnswerWithWhatTheDesktopSet) {
  EXPECT_EQ(NSWindow::class_object(), object_getClass(window_.get()));
  EXPECT_EQ(NSAccessibilityWindowRole, Attribute(NSAccessibilityRoleAttribute));
  auto* children =
      dynamic_cast<NSArray*>(Attribute(NSAccessibilityChildrenAttribute));
  ASSERT_NE(nullptr, children);
  EXPECT_EQ(0u, children->count());
  EXPECT_EQ(nullptr, Attribute(NSAccessibilityTitleAttribute));
  EXPECT_EQ(nullptr, Focused());

  ScopedTypeRef<platform_testing::AccessibilityElement*> element =
      platform_testing::MakeAccessibilityElement();
  NSObject* objects[] = {element.get()};
  // The two setters do no thread check, so the test can call them from its own thread.
  window_->setAccessibilityChildren(NSArray::arrayWithObjects(objects, 1));
  window_->setAccessibilityFocusedUIElement(element.get());
  children =
      dynamic_cast<NSArray*>(Attribute(NSAccessibilityChildrenAttribute));
  ASSERT_NE(nullptr, children);
  ASSERT_EQ(1u, children->count());
  // The array is a fresh copy on each query, so the test compares the element in it and not the
  // array.
  EXPECT_EQ(element.get(), children->objectAtIndex(0));
  EXPECT_EQ(element.get(), Focused());
}

TEST_F(NSWindowAccessibilityTest, ASubclassThatOverridesAnswersItsOwnWay) {
  // Runtime class names are global to the process, so a fixed name would clash if the test ran
  // twice in one process.
  Class subclass = objc_allocateClassPair(
      NSWindow::class_object(),
      platform_testing::UniqueClassName("Window").c_str(), 0);
  objc_registerClassPair(subclass);
  // Changes the class of this one object; other windows keep NSWindow::class_object().
  object_setClass(window_.get(), subclass);
  // Inherited until the subclass has a method of its own.
  EXPECT_EQ(NSAccessibilityWindowRole, Attribute(NSAccessibilityRoleAttribute));
  // The method is added after the window already has the class and has answered once, so the next
  // message must pick up the new implementation.
  RunOnMainThread([subclass] {
    ASSERT_TRUE(class_addMethod(subclass, AccessibilityAttributeValueSelector(),
                                reinterpret_cast<IMP>(&SubclassChildren),
                                "@24@0:8@16"));
  });
  EXPECT_EQ(NSAccessibilityLinkRole, Attribute(NSAccessibilityRoleAttribute));
  // A plain window is unchanged.
  MainThreadRef<NSWindow*> plain =
      platform_testing::NewWindow(NSMakeRect(0, 0, 1, 1));
  // Not retained, because it is only compared as a pointer after the main thread's call.
  NSObject* role = nullptr;
  RunOnMainThread([&] {
    role = plain->accessibilityAttributeValue(NSAccessibilityRoleAttribute);
  });
  EXPECT_EQ(NSAccessibilityWindowRole, role);
}

TEST_F(NSWindowAccessibilityTest, MessagesOffTheMainThreadAreCounted) {
  // The count covers the whole process, so the test looks at the difference and not at the total.
  const size_t before = platform_testing::AccessibilityCallsOffMainThread();
  Attribute(NSAccessibilityRoleAttribute);
  Focused();
  EXPECT_EQ(before, platform_testing::AccessibilityCallsOffMainThread());
  // Called straight from the test's thread, unlike the helpers, which switch to the main thread.
  // The two calls add one each, hence before + 2.
  window_->accessibilityAttributeValue(NSAccessibilityRoleAttribute);
  window_->accessibilityFocusedUIElement();
  EXPECT_EQ(before + 2, platform_testing::AccessibilityCallsOffMainThread());
}

TEST_F(NSWindowAccessibilityTest, TheDesktopChoosesWindowNumbers) {
  // An explicit number may repeat, while the fixture's window gets a positive one.
  MainThreadRef<NSWindow*> minus_one =
      platform_testing::NewWindowWithNumber(NSMakeRect(0, 0, 1, 1), -1);
  MainThreadRef<NSWindow*> same =
      platform_testing::NewWindowWithNumber(NSMakeRect(0, 0, 1, 1), -1);
  EXPECT_EQ(-1, minus_one->windowNumber());
  EXPECT_EQ(-1, same->windowNumber());
  EXPECT_GT(window_->windowNumber(), 0);
}

}  // namespace
