/*
 * Checks that an exception raised by an attribute read reaches the reader, both directly and
 * through a remote element made from a token. Read sends the Objective-C message, so the tests
 * cover the dispatch to the element as well as its answer.
 */
#include "platform/testing/accessibility.h"

#include "gtest/gtest.h"
#include "platform/appkit/ns_accessibility.h"
#include "platform/appkit/ns_accessibility_remote_ui_element.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/foundation/ns_data.h"
#include "platform/foundation/ns_exception.h"
#include "platform/foundation/ns_string.h"
#include "platform/objc/message.h"

namespace platform_testing {
namespace {

NSObject* Read(NSObject* element, NSString* attribute) {
  return objc_msgSend<id>(element, AccessibilityAttributeValueSelector(),
                          attribute);
}

TEST(AccessibilityElementTest, RaisingAttributeThrowsTheException) {
  // Declared first and so drained last, after the element's own reference is dropped.
  ScopedAutoreleasePool pool;
  ScopedTypeRef<AccessibilityElement*> element = MakeAccessibilityElement();
  element->SetAttribute("AXRole", NSAccessibilityLinkRole);
  element->SetAttribute("AXTitle", NSString::stringWithUTF8String("t"));
  element->SetAttributeRaises("AXTitle");
  EXPECT_EQ(NSAccessibilityLinkRole,
            Read(element.get(), NSAccessibilityRoleAttribute));
  try {
    Read(element.get(), NSAccessibilityTitleAttribute);
    // Reached only when the read returns normally, which the catch clause alone would not report.
    ADD_FAILURE() << "the read did not raise";
  } catch (NSException* exception) {
    EXPECT_TRUE(exception->name()->isEqualToString(NSGenericException));
  }
  // One read of the role and one of the title: the read that raises is expected to count too.
  EXPECT_EQ(2u, element->AttributeReadCount());
}

TEST(AccessibilityElementTest, RaisingReadCrossesARemoteElement) {
  ScopedAutoreleasePool pool;
  ScopedTypeRef<AccessibilityElement*> root = MakeAccessibilityElement();
  root->SetAttributeRaises("AXChildren");
  std::vector<uint8_t> token =
      RegisterRemoteAccessibilityTree(4242, root.get());
  ScopedTypeRef<NSAccessibilityRemoteUIElement*> remote(
      NSObject::alloc<NSAccessibilityRemoteUIElement>()->initWithRemoteToken(
          NSData::dataWithBytes(token.data(), token.size())),
      OwnershipPolicy::kAssume);
  // The message goes to the remote element, while the exception is set on `root`, so it has to
  // travel back through the forwarding.
  EXPECT_THROW(Read(remote.get(), NSAccessibilityChildrenAttribute),
               NSException*);
  EXPECT_EQ(1u, root->AttributeReadCount());
}

}  // namespace
}  // namespace platform_testing
