// The exported accessibility functions, observed through the stand-in: the
// windows' answers, the remote elements made, the processes registered and
// the notifications posted.

#include <stdint.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "native/accessibility/ns_window_swizzler.h"
#include "native/toolkit.h"
#include "native/views/testing/views_test.h"
#include "platform/appkit/ns_accessibility.h"
#include "platform/appkit/ns_window.h"
#include "platform/foundation/ns_number.h"
#include "platform/objc/message.h"
#include "platform/testing/accessibility.h"
#include "platform/testing/main_thread.h"
#include "platform/testing/runtime.h"
#include "platform/testing/windows.h"

using native_testing::ViewsTest;

namespace {

using platform_testing::MainThreadRef;
using platform_testing::RunOnMainThread;

class AccessibilityFunctionsTest : public ViewsTest {
 protected:
  void TearDown() override {
    ViewsTest::TearDown();
    platform_testing::CloseAllWindows();
    EXPECT_EQ(0u, platform_testing::AccessibilityCallsOffMainThread());
    EXPECT_EQ(0u, platform_testing::MethodChangesOffMainThread());
  }

  static MainThreadRef<NSWindow*> NewWindow(NSInteger number = 0) {
    return number ? platform_testing::NewWindowWithNumber(
                        NSMakeRect(0, 0, 100, 100), number)
                  : platform_testing::NewWindow(NSMakeRect(0, 0, 100, 100));
  }

  // A new view inside `window` (outside any window for null).
  static MainThreadRef<NSView*> NewViewIn(NSWindow* window) {
    MainThreadRef<NSView*> view = NewParent();
    if (window) {
      RunOnMainThread([&] { window->contentView()->addSubview(view.get()); });
    }
    return view;
  }

  // Registers a token of `bytes` of process `pid` for `view` and waits for
  // the registration to run.
  static void Add(const std::vector<int32_t>& token,
                  int32_t pid,
                  NSView* view) {
    add_accessibility_node(token.data(), static_cast<int32_t>(token.size()),
                           pid, view);
    ASSERT_TRUE(platform_testing::WaitForMainQueue());
  }
  static void Remove(NSView* view) {
    remove_accessibility_node(HandleOf(view));
    ASSERT_TRUE(platform_testing::WaitForMainQueue());
  }

  // The remote elements among the window's children (its own come first and
  // are none here), on the main thread.
  static std::vector<NSAccessibilityRemoteUIElement*> RemoteChildren(
      NSWindow* window) {
    std::vector<NSAccessibilityRemoteUIElement*> remote;
    RunOnMainThread([&] {
      auto* children =
          dynamic_cast<NSArray*>(window->accessibilityAttributeValue(
              NSAccessibilityChildrenAttribute));
      for (NSUInteger i = 0; children && i < children->count(); ++i) {
        remote.push_back(dynamic_cast<NSAccessibilityRemoteUIElement*>(
            children->objectAtIndex(i)));
      }
    });
    return remote;
  }

  static NSObject* Focused(NSWindow* window) {
    NSObject* focused = nullptr;
    RunOnMainThread([&] { focused = window->accessibilityFocusedUIElement(); });
    return focused;
  }

  static NSAccessibilityRemoteUIElement* LastRemoteElement() {
    std::vector<NSAccessibilityRemoteUIElement*> made =
        platform_testing::RemoteAccessibilityElements();
    return made.empty() ? nullptr : made.back();
  }
};

TEST_F(AccessibilityFunctionsTest, TokensCarryTheLowByteOfEachInteger) {
  MainThreadRef<NSWindow*> window = NewWindow();
  MainThreadRef<NSView*> view = NewViewIn(window.get());
  struct Case {
    const char* name;
    std::vector<int32_t> token;
    int32_t count;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"255, -1 and 256", {255, -1, 256, 0x1234}, 4, {0xFF, 0xFF, 0x00, 0x34}},
      {"a count of 0", {7}, 0, {}},
      {"a negative count", {7}, -3, {}},
      {"the first of several", {1, 2, 3}, 1, {1}},
  };
  int32_t pid = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    add_accessibility_node(c.token.data(), c.count, ++pid, view.get());
    ASSERT_TRUE(platform_testing::WaitForMainQueue());
    NSAccessibilityRemoteUIElement* element = LastRemoteElement();
    ASSERT_NE(nullptr, element);
    EXPECT_EQ(c.bytes, element->token());
    EXPECT_EQ(pid, platform_testing::RegisteredRemoteUIProcesses().back());
  }
}

// The token is copied before the call returns: the caller may free it while
// the registration still waits for the main thread (AddressSanitizer would
// see a later read).
TEST_F(AccessibilityFunctionsTest, TheTokenMayBeReusedAtOnce) {
  MainThreadRef<NSWindow*> window = NewWindow();
  MainThreadRef<NSView*> view = NewViewIn(window.get());
  {
    platform_testing::MainThreadPause pause;
    auto token = std::make_unique<int32_t[]>(3);
    token[0] = 1;
    token[1] = 2;
    token[2] = 3;
    add_accessibility_node(token.get(), 3, 5, view.get());
    token[0] = 9;
    token.reset();
  }
  ASSERT_TRUE(platform_testing::WaitForMainQueue());
  ASSERT_NE(nullptr, LastRemoteElement());
  EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), LastRemoteElement()->token());
}

TEST_F(AccessibilityFunctionsTest, ARemoteElementAnswersForTheEnginesTree) {
  MainThreadRef<NSWindow*> window = NewWindow();
  MainThreadRef<NSView*> view = NewViewIn(window.get());
  ScopedTypeRef<platform_testing::AccessibilityElement*> root =
      platform_testing::MakeAccessibilityElement();
  root->SetAttribute("AXRole", NSAccessibilityLinkRole);
  std::vector<uint8_t> bytes =
      platform_testing::RegisterRemoteAccessibilityTree(4321, root.get());
  Add(std::vector<int32_t>(bytes.begin(), bytes.end()), 4321, view.get());

  std::vector<NSAccessibilityRemoteUIElement*> remote =
      RemoteChildren(window.get());
  ASSERT_EQ(1u, remote.size());
  ASSERT_NE(nullptr, remote[0]);
  EXPECT_EQ(root.get(), remote[0]->remoteElement());
  NSObject* role = nullptr;
  RunOnMainThread([&] {
    role = objc_msgSend<id>(remote[0], AccessibilityAttributeValueSelector(),
                            NSAccessibilityRoleAttribute);
  });
  EXPECT_EQ(NSAccessibilityLinkRole, role);
}

TEST_F(AccessibilityFunctionsTest,
       RegistrationsOfAWindowAreRemovedLastInFirst) {
  MainThreadRef<NSWindow*> window = NewWindow();
  MainThreadRef<NSView*> first = NewViewIn(window.get());
  MainThreadRef<NSView*> second = NewViewIn(window.get());
  Add({1}, 10, first.get());
  NSAccessibilityRemoteUIElement* main_element = LastRemoteElement();
  Add({2}, 10, second.get());
  NSAccessibilityRemoteUIElement* dialog = LastRemoteElement();
  using Remote = std::vector<NSAccessibilityRemoteUIElement*>;
  EXPECT_EQ((Remote{main_element, dialog}), RemoteChildren(window.get()));

  Remove(second.get());
  EXPECT_EQ((Remote{main_element, dialog}), RemoteChildren(window.get()));
  Remove(first.get());
  EXPECT_EQ((Remote{main_element}), RemoteChildren(window.get()));
  Remove(first.get());
  EXPECT_EQ(Remote{}, RemoteChildren(window.get()));
  Remove(first.get());
  EXPECT_EQ(Remote{}, RemoteChildren(window.get()));
  RunOnMainThread([&] {
    EXPECT_EQ(nullptr, NSWindowSwizzler::windowSwizzler()->descriptorForWindow(
                           window.get()));
  });

  // Never released, also once no registration holds them.
  EXPECT_EQ(1u, main_element->retainCount());
  EXPECT_EQ(1u, dialog->retainCount());
}

TEST_F(AccessibilityFunctionsTest, WindowsThatShareANumberShareADescriptor) {
  MainThreadRef<NSWindow*> window = NewWindow(-1);
  MainThreadRef<NSWindow*> twin = NewWindow(-1);
  MainThreadRef<NSView*> view = NewViewIn(window.get());
  MainThreadRef<NSView*> twin_view = NewViewIn(twin.get());
  Add({1}, 10, view.get());
  NSAccessibilityRemoteUIElement* main_element = LastRemoteElement();
  Add({2}, 10, twin_view.get());
  NSAccessibilityRemoteUIElement* dialog = LastRemoteElement();

  using Remote = std::vector<NSAccessibilityRemoteUIElement*>;
  EXPECT_EQ((Remote{main_element, dialog}), RemoteChildren(window.get()));
  EXPECT_EQ((Remote{main_element, dialog}), RemoteChildren(twin.get()));
  RunOnMainThread([&] {
    NSWindowSwizzler* swizzler = NSWindowSwizzler::windowSwizzler();
    AccessibilityDescriptor* descriptor =
        swizzler->descriptorForWindow(window.get());
    EXPECT_NE(nullptr, descriptor);
    EXPECT_EQ(descriptor, swizzler->descriptorForWindow(twin.get()));
    EXPECT_EQ(descriptor, swizzler->swizzled_windows_()->objectForKey(
                              NSString::stringWithUTF8String("-1")));
  });
}

TEST_F(AccessibilityFunctionsTest, ActivationMakesTheRemoteElementFocused) {
  MainThreadRef<NSWindow*> window = NewWindow();
  ScopedTypeRef<platform_testing::AccessibilityElement*> own =
      platform_testing::MakeAccessibilityElement();
  window->setAccessibilityFocusedUIElement(own.get());
  MainThreadRef<NSView*> first = NewViewIn(window.get());
  MainThreadRef<NSView*> second = NewViewIn(window.get());

  // Posted before the registration: finds nothing to activate.
  activate_accessibility_node(HandleOf(first.get()));
  Add({1}, 10, first.get());
  NSAccessibilityRemoteUIElement* main_element = LastRemoteElement();
  EXPECT_EQ(own.get(), Focused(window.get()));

  activate_accessibility_node(HandleOf(first.get()));
  ASSERT_TRUE(platform_testing::WaitForMainQueue());
  EXPECT_EQ(main_element, Focused(window.get()));

  Add({2}, 10, second.get());
  EXPECT_EQ(LastRemoteElement(), Focused(window.get()));
  // Only the first view's handle controls the registration.
  deactivate_accessibility_node(HandleOf(second.get()));
  ASSERT_TRUE(platform_testing::WaitForMainQueue());
  EXPECT_EQ(LastRemoteElement(), Focused(window.get()));
  deactivate_accessibility_node(HandleOf(first.get()));
  ASSERT_TRUE(platform_testing::WaitForMainQueue());
  EXPECT_EQ(own.get(), Focused(window.get()));
}

TEST_F(AccessibilityFunctionsTest, AViewOutsideAnyWindowRegistersNothing) {
  MainThreadRef<NSView*> view = NewViewIn(nullptr);
  const size_t processes =
      platform_testing::RegisteredRemoteUIProcesses().size();
  const size_t elements =
      platform_testing::RemoteAccessibilityElements().size();
  Add({1, 2}, 10, view.get());
  Add({1, 2}, 10, nullptr);
  EXPECT_EQ(processes, platform_testing::RegisteredRemoteUIProcesses().size());
  EXPECT_EQ(elements, platform_testing::RemoteAccessibilityElements().size());
  // The work item held the view and let it go on the main thread.
  EXPECT_EQ(1u, view->retainCount());
}

TEST_F(AccessibilityFunctionsTest, TokensNameTheViewOrItsWindow) {
  MainThreadRef<NSWindow*> window = NewWindow();
  MainThreadRef<NSView*> in_window = NewViewIn(window.get());
  MainThreadRef<NSView*> outside = NewViewIn(nullptr);
  const int64_t view_id = create_ns_view(0, 0, 10, 10);
  MainThreadRef<IOSurfaceNSView*> registered = ViewRef(view_id);
  struct Case {
    const char* name;
    int64_t handle;
    const void* element;  // null: no token
  } cases[] = {
      {"a view id", view_id, registered.get()},
      {"a view in a window", HandleOf(in_window.get()), window.get()},
      {"a view outside any window", HandleOf(outside.get()), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedAutoreleasePool pool;
    uint32_t length = 0xDEADBEEF;
    const uint8_t* bytes = get_accessibility_node(c.handle, &length);
    if (!c.element) {
      EXPECT_EQ(nullptr, bytes);
      EXPECT_EQ(0xDEADBEEFu, length);
      continue;
    }
    ASSERT_NE(nullptr, bytes);
    std::optional<platform_testing::DecodedRemoteToken> token =
        platform_testing::DecodeRemoteToken(bytes, length);
    ASSERT_TRUE(token);
    EXPECT_EQ(getpid(), token->pid);
    EXPECT_EQ(c.element, token->element);
  }
  // The view id's view was held only for the call.
  EXPECT_EQ(2u, registered->retainCount());
  delete_ns_view(view_id);
}

TEST_F(AccessibilityFunctionsTest, AnnouncementsGoToTheViewsWindow) {
  MainThreadRef<NSWindow*> window = NewWindow();
  MainThreadRef<NSView*> in_window = NewViewIn(window.get());
  MainThreadRef<NSView*> outside = NewViewIn(nullptr);
  struct Case {
    const char* name;
    NSView* view;
    const char* text;
    const void* element;
    std::u16string announced;
  } cases[] = {
      {"a view in a window", in_window.get(), "Saved", window.get(), u"Saved"},
      {"a view outside any window", outside.get(), "Saved", nullptr, u"Saved"},
      {"no view", nullptr, "\xC3\xA9t\xC3\xA9", nullptr, u"\u00E9t\u00E9"},
      {"text outside the BMP", nullptr, "\xF0\x9F\x98\x80", nullptr,
       u"\U0001F600"},
      {"invalid UTF-8", in_window.get(),
       "a\xFF"
       "b\xC3",
       window.get(), u"a\uFFFDb\uFFFD"},
      {"a surrogate in modified UTF-8", nullptr, "x\xED\xA0\xBD", nullptr,
       u"x\uFFFD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before =
        platform_testing::PostedAccessibilityNotifications().size();
    post_accessibility_announcement(c.view, c.text);
    std::vector<AccessibilityNotificationRecord> posted =
        platform_testing::PostedAccessibilityNotifications();
    ASSERT_EQ(before + 1, posted.size());
    const AccessibilityNotificationRecord& record = posted.back();
    EXPECT_EQ(c.element, record.element);
    EXPECT_EQ(NSAccessibilityAnnouncementRequestedNotification,
              record.notification.get());
    ASSERT_TRUE(record.user_info);
    EXPECT_EQ(2u, record.user_info->count());
    auto* text = dynamic_cast<NSString*>(
        record.user_info->objectForKey(NSAccessibilityAnnouncementKey));
    ASSERT_NE(nullptr, text);
    std::u16string characters;
    for (NSUInteger i = 0; i < text->length(); ++i) {
      characters.push_back(text->characterAtIndex(i));
    }
    EXPECT_EQ(c.announced, characters);
    auto* priority = dynamic_cast<NSNumber*>(
        record.user_info->objectForKey(NSAccessibilityPriorityKey));
    ASSERT_NE(nullptr, priority);
    EXPECT_EQ(90, priority->longLongValue());
  }
  const size_t before =
      platform_testing::PostedAccessibilityNotifications().size();
  post_accessibility_announcement(in_window.get(), nullptr);
  EXPECT_EQ(before,
            platform_testing::PostedAccessibilityNotifications().size());
}

}  // namespace
