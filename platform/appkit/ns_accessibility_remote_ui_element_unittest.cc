/*
 * Checks remote accessibility elements from both ends: a token made here for a local element
 * decodes to this process and that element, and an element built from a token answers for the tree
 * registered under it. The tests act through the AppKit calls and read the outcome back from the
 * platform_testing records. The off-main-thread counter is compared with a starting value and the
 * process list is read from its end, so earlier entries do not matter there.
 */
#include "platform/appkit/ns_accessibility_remote_ui_element.h"

#include <unistd.h>

#include <algorithm>

#include "gtest/gtest.h"
#include "platform/appkit/ns_accessibility.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/foundation/ns_number.h"
#include "platform/objc/message.h"
#include "platform/testing/accessibility.h"
#include "platform/testing/main_thread.h"

namespace {

using platform_testing::AccessibilityElement;

class RemoteUIElementTest : public testing::Test {
 protected:
  // A remote element made on the main thread from `token`, owned by the
  // test.
  static ScopedTypeRef<NSAccessibilityRemoteUIElement*> MakeRemote(
      const std::vector<uint8_t>& token) {
    ScopedTypeRef<NSAccessibilityRemoteUIElement*> remote;
    // The block writes to a local by reference, so this relies on RunOnMainThread returning only
    // after the block has run.
    platform_testing::RunOnMainThread([&] {
      ScopedTypeRef<NSData*> data(
          NSObject::alloc<NSData>(std::vector<uint8_t>(token)),
          OwnershipPolicy::kAssume);
      // Takes over the reference that alloc gave, with no extra retain, so the returned holder is
      // the owner that the caller's reset releases.
      remote.reset(NSObject::alloc<NSAccessibilityRemoteUIElement>()
                       ->initWithRemoteToken(data.get()),
                   OwnershipPolicy::kAssume);
    });
    return remote;
  }

  static NSObject* Role(NSObject* element) {
    // Sends the attribute query as a message, so the answer comes from whatever the element's
    // class does with that selector.
    return objc_msgSend<id>(element, AccessibilityAttributeValueSelector(),
                            NSAccessibilityRoleAttribute);
  }

  ScopedAutoreleasePool pool_;
};

TEST_F(RemoteUIElementTest, LocalTokensNameTheElementAndThisProcess) {
  ScopedTypeRef<AccessibilityElement*> element =
      platform_testing::MakeAccessibilityElement();
  NSData* token = NSAccessibilityRemoteUIElement::remoteTokenForLocalUIElement(
      element.get());
  std::optional<platform_testing::DecodedRemoteToken> decoded =
      platform_testing::DecodeRemoteToken(token->bytes(), token->length());
  ASSERT_TRUE(decoded);
  EXPECT_EQ(getpid(), decoded->pid);
  EXPECT_EQ(element.get(), decoded->element);
  // The four letters alone carry neither a process nor an element, so decoding has to fail.
  EXPECT_FALSE(platform_testing::DecodeRemoteToken("AXRT", 4));
}

TEST_F(RemoteUIElementTest, RemoteElementsAnswerForTheTreeTheirTokenNames) {
  ScopedTypeRef<AccessibilityElement*> root =
      platform_testing::MakeAccessibilityElement();
  // The role tells the registered tree apart: the first case expects this same constant back, the
  // others nil.
  root->SetAttribute("AXRole", NSAccessibilityLinkRole);
  const std::vector<uint8_t> token =
      platform_testing::RegisterRemoteAccessibilityTree(4242, root.get());

  struct Case {
    const char* name;
    std::vector<uint8_t> token;
    NSObject* role;
  } cases[] = {
      {"registered tree", token, NSAccessibilityLinkRole},
      {"empty data", {}, nullptr},
      {"another process's element",
       {'A', 'X', 'R', 'T', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTypeRef<NSAccessibilityRemoteUIElement*> remote = MakeRemote(c.token);
    EXPECT_EQ(c.token, remote->token());
    // Compares object identity, not text; nil is the answer for a token that names no registered
    // tree.
    EXPECT_EQ(c.role, Role(remote.get()));
    std::vector<NSAccessibilityRemoteUIElement*> made =
        platform_testing::RemoteAccessibilityElements();
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(remote.get(), made.back());
    remote.reset();
    made = platform_testing::RemoteAccessibilityElements();
    EXPECT_EQ(made.end(), std::find(made.begin(), made.end(), remote.get()));
  }
}

TEST_F(RemoteUIElementTest, RegistrationsOffTheMainThreadAreCounted) {
  const size_t before = platform_testing::AccessibilityCallsOffMainThread();
  platform_testing::RunOnMainThread([] {
    NSAccessibilityRemoteUIElement::registerRemoteUIProcessIdentifier(7);
  });
  EXPECT_EQ(before, platform_testing::AccessibilityCallsOffMainThread());
  // Called directly on the test's thread, which adds one to the counter; the value itself is still
  // registered.
  NSAccessibilityRemoteUIElement::registerRemoteUIProcessIdentifier(-1);
  EXPECT_EQ(before + 1, platform_testing::AccessibilityCallsOffMainThread());
  const std::vector<int> processes =
      platform_testing::RegisteredRemoteUIProcesses();
  // Earlier registrations may come first, so only the last two entries are checked; with fewer
  // than two, size() - 2 would wrap around.
  ASSERT_GE(processes.size(), 2u);
  EXPECT_EQ(7, processes[processes.size() - 2]);
  EXPECT_EQ(-1, processes.back());
}

TEST_F(RemoteUIElementTest, PostedNotificationsAreRecorded) {
  ScopedTypeRef<AccessibilityElement*> element =
      platform_testing::MakeAccessibilityElement();
  NSObject* objects[] = {NSNumber::numberWithInt(1)};
  NSObject* keys[] = {NSAccessibilityPriorityKey};
  NSDictionary* info = NSDictionary::dictionaryWithObjects(objects, keys, 1);
  NSAccessibilityPostNotificationWithUserInfo(
      element.get(), NSAccessibilityAnnouncementRequestedNotification, info);
  // A nil element and nil info still make a record of their own.
  NSAccessibilityPostNotificationWithUserInfo(
      nullptr, NSAccessibilityAnnouncementRequestedNotification, nullptr);

  std::vector<AccessibilityNotificationRecord> posted =
      platform_testing::PostedAccessibilityNotifications();
  ASSERT_EQ(2u, posted.size());
  EXPECT_EQ(element.get(), posted[0].element);
  EXPECT_EQ(NSAccessibilityAnnouncementRequestedNotification,
            posted[0].notification.get());
  EXPECT_EQ(info, posted[0].user_info.get());
  EXPECT_EQ(nullptr, posted[1].element);
  EXPECT_FALSE(posted[1].user_info);
}

}  // namespace
