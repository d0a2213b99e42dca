#include "native/accessibility/ns_window_swizzler.h"

#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "native/accessibility/remote_element.h"
#include "platform/appkit/ns_accessibility.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/objc/message.h"
#include "platform/objc/runtime.h"
#include "platform/testing/accessibility.h"
#include "platform/testing/main_thread.h"
#include "platform/testing/runtime.h"
#include "platform/testing/windows.h"

namespace {

using platform_testing::MainThreadRef;
using platform_testing::RunOnMainThread;

id OwnRole(id self, SEL selector, NSString* attribute) {
  static NSString* const own_role = NSString::constantString("own role");
  return own_role;
}
id NilAnswer(id self, SEL selector, NSString* attribute) {
  return nullptr;
}

SEL AttributeValue() {
  return AccessibilityAttributeValueSelector();
}
SEL Focused() {
  return AccessibilityFocusedUIElementSelector();
}
IMP Replacement(const char* name) {
  return method_getImplementation(class_getInstanceMethod(
      NSWindowSwizzler::class_object(), sel_registerName(name)));
}
IMP Forwarding() {
  return reinterpret_cast<IMP>(&_objc_msgForward);
}

// The methods of the tests' window base classes, as the class "NSWindow"
// answers. The tests do not build on that class itself: once a window of it
// has been registered in the process, it stays swizzled.
id BaseAttributeValueOf(id self, SEL selector, NSString* attribute) {
  auto* window = static_cast<NSWindow*>(self);
  if (attribute->isEqualToString(NSAccessibilityRoleAttribute)) {
    return NSAccessibilityWindowRole;
  }
  if (attribute->isEqualToString(NSAccessibilityChildrenAttribute)) {
    return window->OwnAccessibilityChildren();
  }
  return nullptr;
}
id BaseFocusedOf(id self, SEL selector) {
  return static_cast<NSWindow*>(self)->OwnAccessibilityFocusedUIElement();
}
IMP BaseAttributeValue() {
  return reinterpret_cast<IMP>(&BaseAttributeValueOf);
}
IMP BaseFocused() {
  return reinterpret_cast<IMP>(&BaseFocusedOf);
}

Class NewClass(Class superclass) {
  Class cls = objc_allocateClassPair(
      superclass, platform_testing::UniqueClassName("SwizzlerTest").c_str(), 0);
  objc_registerClassPair(cls);
  return cls;
}

// A new window base class of the tests' own, with both methods.
Class NewWindowClass() {
  Class cls = objc_allocateClassPair(
      NSObjectRootClass(),
      platform_testing::UniqueClassName("SwizzlerTestWindow").c_str(), 0);
  class_addMethod(cls, AttributeValue(), BaseAttributeValue(), "@24@0:8@16");
  class_addMethod(cls, Focused(), BaseFocused(), "@16@0:8");
  objc_registerClassPair(cls);
  return cls;
}

// The implementation recorded for `cls` itself, null when none is.
IMP Recorded(const ReplacedImplementations& table, Class cls) {
  auto it = table.find(cls);
  return it == table.end() ? nullptr : it->second;
}

// Whether `cls` has a method of its own (not only an inherited one).
bool HasOwnMethod(Class cls, SEL selector) {
  Method method = class_getInstanceMethod(cls, selector);
  return method &&
         method != class_getInstanceMethod(class_getSuperclass(cls), selector);
}

// Every test's swizzler work runs on the main thread, as in the system, and
// the stand-in sees nothing done elsewhere.
class NSWindowSwizzlerTest : public testing::Test {
 protected:
  void TearDown() override {
    platform_testing::CloseAllWindows();
    EXPECT_EQ(method_changes_, platform_testing::MethodChangesOffMainThread());
    EXPECT_EQ(accessibility_calls_,
              platform_testing::AccessibilityCallsOffMainThread());
  }

  static NSWindowSwizzler* Swizzler() {
    return NSWindowSwizzler::windowSwizzler();
  }

  // A window of class `cls` with the number `number` (fresh when 0).
  static MainThreadRef<NSWindow*> NewWindowOf(Class cls, NSInteger number = 0) {
    MainThreadRef<NSWindow*> window =
        number ? platform_testing::NewWindowWithNumber(NSMakeRect(0, 0, 5, 5),
                                                       number)
               : platform_testing::NewWindow(NSMakeRect(0, 0, 5, 5));
    object_setClass(window.get(), cls);
    return window;
  }

  // A remote element standing for a tree whose root has the role `role`.
  static ScopedTypeRef<NSAccessibilityRemoteUIElement*> NewRemote(
      const char* role) {
    ScopedTypeRef<platform_testing::AccessibilityElement*> root =
        platform_testing::MakeAccessibilityElement();
    root->SetAttribute("AXRole", NSString::stringWithUTF8String(role));
    std::vector<uint8_t> token =
        platform_testing::RegisterRemoteAccessibilityTree(77, root.get());
    ScopedTypeRef<NSAccessibilityRemoteUIElement*> remote;
    RunOnMainThread([&] { remote = CreateRemoteElement(token); });
    return remote;
  }

  // The window's answer, read on the main thread and kept in the test's
  // pool.
  static NSObject* Answer(NSWindow* window, NSString* attribute) {
    NSObject* value = nullptr;
    RunOnMainThread([&] {
      value = window->accessibilityAttributeValue(attribute);
      if (value) {
        value->retain();
      }
    });
    return value ? value->autorelease() : nullptr;
  }
  static std::vector<NSObject*> Children(NSWindow* window) {
    std::vector<NSObject*> children;
    auto* array = dynamic_cast<NSArray*>(
        Answer(window, NSAccessibilityChildrenAttribute));
    for (NSUInteger i = 0; array && i < array->count(); ++i) {
      children.push_back(array->objectAtIndex(i));
    }
    return children;
  }
  static NSObject* FocusedElement(NSWindow* window) {
    NSObject* value = nullptr;
    RunOnMainThread([&] { value = window->accessibilityFocusedUIElement(); });
    return value;
  }

  size_t method_changes_ = platform_testing::MethodChangesOffMainThread();
  const size_t accessibility_calls_ =
      platform_testing::AccessibilityCallsOffMainThread();
  ScopedAutoreleasePool pool_;
};

TEST_F(NSWindowSwizzlerTest, TheInstanceIsSingle) {
  NSWindowSwizzler* swizzler = Swizzler();
  EXPECT_EQ(swizzler, Swizzler());
  EXPECT_EQ(NSWindowSwizzler::class_object(), object_getClass(swizzler));
  EXPECT_NE(nullptr, swizzler->swizzled_windows_());
  EXPECT_NE(nullptr, swizzler->view_id_to_window_number_map_());
  EXPECT_NE(nullptr, swizzler->swizzled_classes_());
}

TEST_F(NSWindowSwizzlerTest,
       SwizzlesOncePerClassAndWalksToRecordedSuperclasses) {
  struct Expected {
    bool own_methods;
    IMP recorded_attribute_value;
    IMP recorded_focused;
  };
  struct Case {
    const char* name;
    // Makes the classes, swizzles them in the case's order and returns the
    // one whose windows are asked.
    std::function<Class()> swizzle;
    Expected expected;
    const char* role;  // what a window of that class answers; null: nil
  } cases[] = {
      {"a class alone",
       [] {
         Class a = NewClass(NewWindowClass());
         Swizzler()->swizzleAccessibilityMethodsForWindowClass(a);
         return a;
       },
       {true, BaseAttributeValue(), BaseFocused()},
       "AXWindow"},
      {"B after its superclass A, not overriding",
       [] {
         Class a = NewClass(NewWindowClass());
         Class b = NewClass(a);
         Swizzler()->swizzleAccessibilityMethodsForWindowClass(a);
         Swizzler()->swizzleAccessibilityMethodsForWindowClass(b);
         return b;
       },
       {false, nullptr, nullptr},
       "AXWindow"},
      {"B before its superclass A, which overrides",
       [] {
         Class a = NewClass(NewWindowClass());
         class_addMethod(a, AttributeValue(), reinterpret_cast<IMP>(&OwnRole),
                         "@24@0:8@16");
         Class b = NewClass(a);
         Swizzler()->swizzleAccessibilityMethodsForWindowClass(b);
         Swizzler()->swizzleAccessibilityMethodsForWindowClass(a);
         EXPECT_EQ(reinterpret_cast<IMP>(&OwnRole),
                   Recorded(ReplacedAttributeValueImplementations(), a));
         EXPECT_EQ(Replacement("swizzledAccessibilityAttributeValue:"),
                   method_getImplementation(
                       class_getInstanceMethod(a, AttributeValue())));
         return b;
       },
       {true, reinterpret_cast<IMP>(&OwnRole), BaseFocused()},
       "own role"},
      {"the same class twice",
       [] {
         Class a = NewClass(NewWindowClass());
         Swizzler()->swizzleAccessibilityMethodsForWindowClass(a);
         const size_t recorded =
             ReplacedAttributeValueImplementations().size() +
             ReplacedFocusedElementImplementations().size();
         Method method = class_getInstanceMethod(a, AttributeValue());
         Swizzler()->swizzleAccessibilityMethodsForWindowClass(a);
         EXPECT_EQ(recorded,
                   ReplacedAttributeValueImplementations().size() +
                       ReplacedFocusedElementImplementations().size());
         EXPECT_EQ(method, class_getInstanceMethod(a, AttributeValue()));
         return a;
       },
       {true, BaseAttributeValue(), BaseFocused()},
       "AXWindow"},
      {"a class without the methods",
       [] {
         Class c = NewClass(NSObjectRootClass());
         Swizzler()->swizzleAccessibilityMethodsForWindowClass(c);
         return c;
       },
       {true, Forwarding(), Forwarding()},
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Class cls = nullptr;
    RunOnMainThread([&] { cls = c.swizzle(); });
    EXPECT_TRUE(Swizzler()->swizzled_classes_()->containsObject(cls));
    EXPECT_EQ(c.expected.own_methods, HasOwnMethod(cls, AttributeValue()));
    EXPECT_EQ(c.expected.own_methods, HasOwnMethod(cls, Focused()));
    // Whatever the order, instances run the replacements.
    EXPECT_EQ(Replacement("swizzledAccessibilityAttributeValue:"),
              class_getMethodImplementation(cls, AttributeValue()));
    EXPECT_EQ(Replacement("swizzledAccessibilityFocusedUIElement"),
              class_getMethodImplementation(cls, Focused()));
    EXPECT_EQ(c.expected.recorded_attribute_value,
              Recorded(ReplacedAttributeValueImplementations(), cls));
    EXPECT_EQ(c.expected.recorded_focused,
              Recorded(ReplacedFocusedElementImplementations(), cls));
    if (c.expected.recorded_attribute_value == Forwarding()) {
      EXPECT_STREQ("@24@0:8@16", method_getTypeEncoding(class_getInstanceMethod(
                                     cls, AttributeValue())));
    }

    MainThreadRef<NSWindow*> window = NewWindowOf(cls);
    const size_t forwarded = platform_testing::ForwardedMessages();
    NSObject* role = Answer(window.get(), NSAccessibilityRoleAttribute);
    if (c.role) {
      auto* text = dynamic_cast<NSString*>(role);
      ASSERT_NE(nullptr, text);
      EXPECT_STREQ(c.role, text->UTF8String());
      EXPECT_EQ(forwarded, platform_testing::ForwardedMessages());
    } else {
      EXPECT_EQ(nullptr, role);
      EXPECT_EQ(nullptr, FocusedElement(window.get()));
      EXPECT_EQ(forwarded + 2, platform_testing::ForwardedMessages());
    }
  }
}

TEST_F(NSWindowSwizzlerTest, SwizzlingOffTheMainThreadIsSeen) {
  Class cls = NewClass(NewWindowClass());
  Swizzler()->swizzleAccessibilityMethodsForWindowClass(cls);
  // Two methods added where they belong to the main thread.
  EXPECT_EQ(method_changes_ + 2,
            platform_testing::MethodChangesOffMainThread());
  // Seen; not a failure of this test.
  method_changes_ += 2;
}

class RegisteredWindowTest : public NSWindowSwizzlerTest {
 protected:
  void SetUp() override {
    window_class_ = NewClass(NewWindowClass());
    window_ = NewWindowOf(window_class_);
    own_child_ = platform_testing::MakeAccessibilityElement();
    own_focus_ = platform_testing::MakeAccessibilityElement();
    NSObject* children[] = {own_child_.get()};
    window_->setAccessibilityChildren(NSArray::arrayWithObjects(children, 1));
    window_->setAccessibilityFocusedUIElement(own_focus_.get());
    main_ = NewRemote("main");
    dialog_ = NewRemote("dialog");
  }

  void Register(NSAccessibilityRemoteUIElement* element, int64_t view_id) {
    RunOnMainThread([&] {
      Swizzler()->setRemoteAccessibilityElement(element, window_.get(),
                                                view_id);
    });
  }

  Class window_class_ = nullptr;
  MainThreadRef<NSWindow*> window_;
  ScopedTypeRef<platform_testing::AccessibilityElement*> own_child_;
  ScopedTypeRef<platform_testing::AccessibilityElement*> own_focus_;
  ScopedTypeRef<NSAccessibilityRemoteUIElement*> main_;
  ScopedTypeRef<NSAccessibilityRemoteUIElement*> dialog_;
};

TEST_F(RegisteredWindowTest, ChildrenListTheRemoteElementsAfterTheWindowsOwn) {
  std::vector<NSObject*> own = {own_child_.get()};
  EXPECT_EQ(own, Children(window_.get()));

  Register(main_.get(), 11);
  std::vector<NSObject*> with_main = {own_child_.get(), main_.get()};
  EXPECT_EQ(with_main, Children(window_.get()));
  // Any other attribute is unchanged; the remote element answers for its
  // tree.
  EXPECT_EQ(NSAccessibilityWindowRole,
            Answer(window_.get(), NSAccessibilityRoleAttribute));
  EXPECT_STREQ("main", static_cast<NSString*>(
                           objc_msgSend<id>(main_.get(), AttributeValue(),
                                            NSAccessibilityRoleAttribute))
                           ->UTF8String());

  Register(dialog_.get(), 12);
  std::vector<NSObject*> with_both = {own_child_.get(), main_.get(),
                                      dialog_.get()};
  EXPECT_EQ(with_both, Children(window_.get()));

  // A window of the same class without a descriptor answers as before.
  MainThreadRef<NSWindow*> other = NewWindowOf(window_class_);
  EXPECT_EQ(std::vector<NSObject*>(), Children(other.get()));
}

TEST_F(RegisteredWindowTest, NilChildrenStayNil) {
  RunOnMainThread([this] {
    class_addMethod(window_class_, AttributeValue(),
                    reinterpret_cast<IMP>(&NilAnswer), "@24@0:8@16");
  });
  Register(main_.get(), 11);
  EXPECT_EQ(nullptr, Answer(window_.get(), NSAccessibilityChildrenAttribute));
}

TEST_F(RegisteredWindowTest, ActiveWindowsReportARemoteElementAsFocused) {
  Register(main_.get(), 11);
  struct Row {
    const char* name;
    bool with_dialog;
    bool active;
    NSObject* expected;
  } rows[] = {
      {"inactive", false, false, own_focus_.get()},
      {"active", false, true, main_.get()},
      {"inactive with a dialog", true, false, own_focus_.get()},
      {"active with a dialog", true, true, dialog_.get()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RunOnMainThread([&] {
      AccessibilityDescriptor* descriptor = Swizzler()->descriptorForViewId(11);
      ASSERT_NE(nullptr, descriptor);
      descriptor->setDialogRemoteAccessibilityElement(
          row.with_dialog ? dialog_.get() : nullptr);
      Swizzler()->setRemoteAccessibilityElementActive(row.active, 11);
    });
    EXPECT_EQ(row.expected, FocusedElement(window_.get()));
  }
}

TEST_F(RegisteredWindowTest, LaterRegistrationsAreRemovedFirst) {
  ScopedTypeRef<NSAccessibilityRemoteUIElement*> second_dialog =
      NewRemote("second dialog");
  Register(main_.get(), -1);
  Register(dialog_.get(), 12);
  Register(second_dialog.get(), 13);
  RunOnMainThread([&] {
    AccessibilityDescriptor* descriptor =
        Swizzler()->descriptorForWindow(window_.get());
    ASSERT_NE(nullptr, descriptor);
    EXPECT_EQ(descriptor, Swizzler()->descriptorForViewId(-1));
    EXPECT_EQ(main_.get(), descriptor->remoteAccessibilityElement());
    EXPECT_EQ(second_dialog.get(),
              descriptor->dialogRemoteAccessibilityElement());
    // Only the first view id is recorded, as "-1".
    EXPECT_EQ(nullptr, Swizzler()->descriptorForViewId(12));
    EXPECT_EQ(nullptr, Swizzler()->descriptorForViewId(13));
    EXPECT_NE(nullptr, Swizzler()->view_id_to_window_number_map_()->valueForKey(
                           NSString::stringWithUTF8String("-1")));

    Swizzler()->removeRemoteAccessibilityElement(13);
    EXPECT_EQ(second_dialog.get(),
              descriptor->dialogRemoteAccessibilityElement());
    Swizzler()->removeRemoteAccessibilityElement(-1);
    EXPECT_EQ(nullptr, descriptor->dialogRemoteAccessibilityElement());
    EXPECT_EQ(descriptor, Swizzler()->descriptorForWindow(window_.get()));
    Swizzler()->removeRemoteAccessibilityElement(-1);
    EXPECT_EQ(nullptr, Swizzler()->descriptorForWindow(window_.get()));
    EXPECT_EQ(nullptr, Swizzler()->descriptorForViewId(-1));
    Swizzler()->removeRemoteAccessibilityElement(-1);
    Swizzler()->setRemoteAccessibilityElementActive(true, -1);
    EXPECT_EQ(nullptr, Swizzler()->descriptorForWindow(window_.get()));
  });
  // Its class stays swizzled; the window answers as before.
  EXPECT_EQ(std::vector<NSObject*>{own_child_.get()}, Children(window_.get()));
  EXPECT_TRUE(Swizzler()->swizzled_classes_()->containsObject(window_class_));
  // The remote elements were never the dictionary's to release.
  EXPECT_EQ(1u, dialog_->retainCount());
  EXPECT_EQ(1u, main_->retainCount());
}

}  // namespace
