// findNsViewByAxLink called as the VM calls it, on a real Java VM, over
// windows and accessibility trees of the stand-in desktop; what the search
// read is seen in each element's count of attribute reads.

#include <jni.h>
#include <stdint.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "com_morvane_trellmoor_internal_ToolkitLibrary.h"
#include "gtest/gtest.h"
#include "java/test/embedded_java_vm.h"
#include "java/toolkit_library/ax_link_search.h"
#include "native/toolkit.h"
#include "platform/appkit/ns_accessibility.h"
#include "platform/appkit/ns_view.h"
#include "platform/appkit/ns_window.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/foundation/ns_array.h"
#include "platform/foundation/ns_number.h"
#include "platform/foundation/ns_set.h"
#include "platform/foundation/ns_string.h"
#include "platform/foundation/scoped_typeref.h"
#include "platform/testing/accessibility.h"
#include "platform/testing/main_thread.h"
#include "platform/testing/windows.h"

namespace {

using platform_testing::AccessibilityElement;
using platform_testing::MainThreadRef;
using platform_testing::RunOnMainThread;

constexpr char16_t kTitle[] = u"Open the report";

NSString* StringOf(const std::u16string& text) {
  return NSString::stringWithCharacters(
      reinterpret_cast<const unichar*>(text.data()), text.size());
}

class AxLinkSearchTest : public testing::Test {
 protected:
  void SetUp() override {
    env_ = java_testing::EmbeddedJavaEnv();
    ASSERT_NE(nullptr, env_);
    ASSERT_EQ(JNI_OK, env_->PushLocalFrame(16));
  }
  void TearDown() override {
    if (env_) {
      EXPECT_FALSE(env_->ExceptionCheck());
      env_->PopLocalFrame(nullptr);
    }
  }

  // A new element owned by the test, with the role and title given (none
  // for null).
  AccessibilityElement* Element(NSObject* role = nullptr,
                                NSObject* title = nullptr) {
    elements_.push_back(platform_testing::MakeAccessibilityElement());
    AccessibilityElement* element = elements_.back().get();
    element->SetAttribute("AXRole", role);
    element->SetAttribute("AXTitle", title);
    return element;
  }
  AccessibilityElement* Link(const std::u16string& title = kTitle) {
    return Element(NSAccessibilityLinkRole, StringOf(title));
  }
  static void SetChildren(AccessibilityElement* element,
                          std::vector<NSObject*> children) {
    element->SetAttribute("AXChildren", NSArray::arrayWithObjects(
                                            children.data(), children.size()));
  }

  // Opens a window whose own accessibility children are `children` and
  // whose content view has one subview when `with_subview`; returns the
  // handle of that subview (0 without).
  jlong OpenWindow(std::vector<NSObject*> children, bool with_subview = true) {
    MainThreadRef<NSWindow*> window =
        platform_testing::NewWindow(NSMakeRect(0, 0, 100, 100));
    MainThreadRef<NSView*> subview(
        NSObject::alloc<NSView>()->initWithFrame(NSMakeRect(0, 0, 10, 10)),
        OwnershipPolicy::kAssume);
    RunOnMainThread([&] {
      window->setAccessibilityChildren(
          NSArray::arrayWithObjects(children.data(), children.size()));
      if (with_subview) {
        window->contentView()->addSubview(subview.get());
      }
    });
    platform_testing::OpenWindow(window.get());
    return with_subview ? reinterpret_cast<jlong>(subview.get()) : 0;
  }

  jlong Find(const std::u16string& title) {
    jstring str = env_->NewString(reinterpret_cast<const jchar*>(title.data()),
                                  static_cast<jsize>(title.size()));
    return Java_com_morvane_trellmoor_internal_ToolkitLibrary_findNsViewByAxLink(
        env_, nullptr, str);
  }

  JNIEnv* env_ = nullptr;
  ScopedAutoreleasePool pool_;
  platform_testing::ScopedWindowCloser windows_;
  std::vector<ScopedTypeRef<AccessibilityElement*>> elements_;
};

TEST_F(AxLinkSearchTest, NullTitleOrNoWindowGivesZero) {
  EXPECT_EQ(0, Find(kTitle));
  OpenWindow({Link()});
  EXPECT_EQ(
      0, Java_com_morvane_trellmoor_internal_ToolkitLibrary_findNsViewByAxLink(
             env_, nullptr, nullptr));
}

// Each row puts one element before the wanted link, or makes the only way
// to it; the search finds the link, or not, having read the element.
TEST_F(AxLinkSearchTest, WhatCountsAsTheLink) {
  struct Case {
    const char* name;
    // Returns the window's children; sets `passed` to an element that the
    // search must have read on its way.
    std::function<std::vector<NSObject*>(AccessibilityElement** passed)> build;
    bool found;
  } cases[] = {
      {"the link itself",
       [&](AccessibilityElement** passed) {
         *passed = Link();
         return std::vector<NSObject*>{*passed};
       },
       true},
      {"deep below plain elements",
       [&](AccessibilityElement** passed) {
         *passed = Element(NSString::stringWithUTF8String("AXGroup"));
         AccessibilityElement* middle = Element();
         SetChildren(*passed, {middle});
         SetChildren(middle, {Link()});
         return std::vector<NSObject*>{*passed};
       },
       true},
      {"a link with another title, the link below it",
       [&](AccessibilityElement** passed) {
         *passed = Link(u"Open the Report");
         SetChildren(*passed, {Link()});
         return std::vector<NSObject*>{*passed};
       },
       true},
      {"a link with another title only",
       [&](AccessibilityElement** passed) {
         *passed = Link(u"Open the report ");
         return std::vector<NSObject*>{*passed};
       },
       false},
      {"a role that is no string",
       [&](AccessibilityElement** passed) {
         *passed = Element(NSNumber::numberWithInt(1), StringOf(kTitle));
         return std::vector<NSObject*>{*passed, Link()};
       },
       true},
      {"a title that is no string",
       [&](AccessibilityElement** passed) {
         *passed = Element(NSAccessibilityLinkRole, NSNumber::numberWithInt(1));
         return std::vector<NSObject*>{*passed, Link()};
       },
       true},
      {"a title that is no string, alone",
       [&](AccessibilityElement** passed) {
         *passed = Element(NSAccessibilityLinkRole, NSNumber::numberWithInt(1));
         return std::vector<NSObject*>{*passed};
       },
       false},
      {"a role that raises",
       [&](AccessibilityElement** passed) {
         *passed = Link();
         (*passed)->SetAttributeRaises("AXRole");
         return std::vector<NSObject*>{*passed, Link()};
       },
       true},
      {"a title that raises, alone",
       [&](AccessibilityElement** passed) {
         *passed = Link();
         (*passed)->SetAttributeRaises("AXTitle");
         return std::vector<NSObject*>{*passed};
       },
       false},
      {"a title that raises, then children",
       [&](AccessibilityElement** passed) {
         *passed = Link();
         (*passed)->SetAttributeRaises("AXTitle");
         SetChildren(*passed, {Link()});
         return std::vector<NSObject*>{*passed};
       },
       true},
      {"children that raise",
       [&](AccessibilityElement** passed) {
         *passed = Element();
         SetChildren(*passed, {Link()});
         (*passed)->SetAttributeRaises("AXChildren");
         return std::vector<NSObject*>{*passed, Link()};
       },
       true},
      {"children that are no array",
       [&](AccessibilityElement** passed) {
         *passed = Element();
         (*passed)->SetAttribute("AXChildren", Link());
         return std::vector<NSObject*>{*passed};
       },
       false},
      {"a child that answers no attribute",
       [&](AccessibilityElement** passed) {
         *passed = Element();
         SetChildren(*passed, {StringOf(kTitle), Link()});
         return std::vector<NSObject*>{*passed};
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform_testing::CloseAllWindows();
    AccessibilityElement* passed = nullptr;
    const jlong subview = OpenWindow(c.build(&passed));
    EXPECT_EQ(c.found ? subview : 0, Find(kTitle));
    EXPECT_GT(passed->AttributeReadCount(), 0u);
  }
}

TEST_F(AxLinkSearchTest, TitlesOutsideTheBasicPlaneAreFound) {
  const std::u16string title = u"Bericht \U0001F4C4 \U00020000";
  const jlong subview = OpenWindow({Link(title)});
  EXPECT_EQ(subview, Find(title));
  // The same text without its last character is another title.
  EXPECT_EQ(0, Find(title.substr(0, title.size() - 2)));
}

TEST_F(AxLinkSearchTest, WindowsInOrderAndOnlyThoseWithASubview) {
  OpenWindow({Element()});
  OpenWindow({Link()}, /*with_subview=*/false);
  const jlong second_match = OpenWindow({Element(), Link()});
  OpenWindow({Link()});
  EXPECT_EQ(second_match, Find(kTitle));
}

// A graph with a cycle through the window's child and an element on two
// paths: each element is read once for each window (its role and its
// children), and the search ends.
TEST_F(AxLinkSearchTest, EachElementIsVisitedOncePerWindow) {
  AccessibilityElement* a = Element();
  AccessibilityElement* b = Element();
  AccessibilityElement* c = Element();
  AccessibilityElement* d = Element();
  SetChildren(a, {b, c});
  SetChildren(b, {d, a});
  SetChildren(c, {d, c});
  SetChildren(d, {b});
  OpenWindow({a, a});
  OpenWindow({d});
  EXPECT_EQ(0, Find(kTitle));
  for (AccessibilityElement* element : {a, b, c, d}) {
    EXPECT_EQ(4u, element->AttributeReadCount());
  }
}

// Two elements a layer, each with both of the next layer's as children:
// 2^40 paths, 80 elements.
TEST_F(AxLinkSearchTest, LatticeOfManyPathsIsSearchedElementByElement) {
  constexpr int kLayers = 40;
  std::vector<AccessibilityElement*> layer = {Element(), Element()};
  const std::vector<AccessibilityElement*> top = layer;
  std::vector<AccessibilityElement*> all = layer;
  for (int i = 1; i < kLayers; ++i) {
    std::vector<AccessibilityElement*> next = {Element(), Element()};
    for (AccessibilityElement* element : layer) {
      SetChildren(element, {next[0], next[1]});
    }
    all.insert(all.end(), next.begin(), next.end());
    layer = next;
  }
  const jlong subview = OpenWindow({top[0], top[1]});
  EXPECT_EQ(0, Find(kTitle));
  for (AccessibilityElement* element : all) {
    ASSERT_EQ(2u, element->AttributeReadCount());
  }
  // A link at the bottom is found along the first path.
  SetChildren(layer[1], {Link()});
  EXPECT_EQ(subview, Find(kTitle));
}

// The children of the first element are walked before its siblings, in
// array order, and the first match ends the search.
TEST_F(AxLinkSearchTest, DepthFirstInArrayOrderUntilTheFirstMatch) {
  AccessibilityElement* first = Element();
  AccessibilityElement* below_first = Link();
  AccessibilityElement* second = Link();
  AccessibilityElement* after = Element();
  SetChildren(first, {Element(), below_first});
  NSObject* root_children[] = {first, second, after};
  AccessibilityElement* root = Element();
  root->SetAttribute("AXChildren", NSArray::arrayWithObjects(root_children, 3));
  EXPECT_TRUE(ContainsAxLink(root, StringOf(kTitle), NSMutableSet::set()));
  EXPECT_EQ(2u, below_first->AttributeReadCount());  // role and title
  EXPECT_EQ(0u, second->AttributeReadCount());
  EXPECT_EQ(0u, after->AttributeReadCount());
  EXPECT_FALSE(ContainsAxLink(nullptr, StringOf(kTitle), NSMutableSet::set()));
}

// The engine's tree of another process, joined to the window through the
// accessibility functions, is searched through the window's remote element.
TEST_F(AxLinkSearchTest, DescendsIntoARegisteredRemoteTree) {
  AccessibilityElement* remote_root = Element();
  SetChildren(remote_root, {Element(), Link()});
  const pid_t engine = getpid() + 1;
  std::vector<uint8_t> bytes =
      platform_testing::RegisterRemoteAccessibilityTree(engine, remote_root);
  const std::vector<int32_t> token(bytes.begin(), bytes.end());
  const jlong subview = OpenWindow({Element()});
  auto* view = reinterpret_cast<NSView*>(subview);
  add_accessibility_node(token.data(), static_cast<int32_t>(token.size()),
                         engine, view);
  ASSERT_TRUE(platform_testing::WaitForMainQueue());
  EXPECT_EQ(subview, Find(kTitle));
  EXPECT_GT(remote_root->AttributeReadCount(), 0u);
  remove_accessibility_node(reinterpret_cast<int64_t>(view));
  ASSERT_TRUE(platform_testing::WaitForMainQueue());
  EXPECT_EQ(0, Find(kTitle));
}

}  // namespace
