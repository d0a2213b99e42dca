// The exported accessibility functions of native/toolkit.h.

#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

#include "native/accessibility/ns_window_swizzler.h"
#include "native/accessibility/remote_element.h"
#include "native/toolkit.h"
#include "native/views/view_registry.h"
#include "platform/appkit/ns_accessibility.h"
#include "platform/appkit/ns_view.h"
#include "platform/dispatch/dispatch.h"
#include "platform/foundation/ns_dictionary.h"
#include "platform/foundation/ns_number.h"
#include "platform/foundation/ns_string.h"
#include "utf8.h"

namespace {

// A view handle is the view's address.
int64_t HandleOf(const void* view) {
  return static_cast<int64_t>(reinterpret_cast<intptr_t>(view));
}

void PostToSwizzler(void (*work)(NSWindowSwizzler*, int64_t), int64_t view_id) {
  dispatch_async(dispatch_get_main_queue(), [work, view_id] {
    work(NSWindowSwizzler::windowSwizzler(), view_id);
  });
}

}  // namespace

void add_accessibility_node(const int32_t* token,
                            int32_t count,
                            int32_t pid,
                            NSView* view) {
  // Each integer carries one byte in its low 8 bits.
  std::vector<uint8_t> bytes;
  if (count > 0) {
    bytes.reserve(count);
    for (int32_t i = 0; i < count; ++i) {
      bytes.push_back(static_cast<uint8_t>(token[i] & 0xFF));
    }
  }
  // The block, and with it this reference, is destroyed on the main thread,
  // where views are released.
  ScopedTypeRef<NSView*> retained(view, OwnershipPolicy::kRetain);
  dispatch_async(dispatch_get_main_queue(), [retained = std::move(retained),
                                             bytes = std::move(bytes),
                                             view_id = HandleOf(view), pid] {
    NSWindow* window = retained ? retained->window() : nullptr;
    if (!window) {
      return;
    }
    NSAccessibilityRemoteUIElement::registerRemoteUIProcessIdentifier(pid);
    ScopedTypeRef<NSAccessibilityRemoteUIElement*> element =
        CreateRemoteElement(bytes);
    NSWindowSwizzler::windowSwizzler()->setRemoteAccessibilityElement(
        element.get(), window, view_id);
    // Never released: the descriptor's dialog reference does
    // not retain its element, and a remote element stays
    // alive until the process ends.
    (void)element.release();
  });
}

void remove_accessibility_node(int64_t view_id) {
  PostToSwizzler(
      [](NSWindowSwizzler* swizzler, int64_t id) {
        swizzler->removeRemoteAccessibilityElement(id);
      },
      view_id);
}

void activate_accessibility_node(int64_t view_id) {
  PostToSwizzler(
      [](NSWindowSwizzler* swizzler, int64_t id) {
        swizzler->setRemoteAccessibilityElementActive(true, id);
      },
      view_id);
}

void deactivate_accessibility_node(int64_t view_id) {
  PostToSwizzler(
      [](NSWindowSwizzler* swizzler, int64_t id) {
        swizzler->setRemoteAccessibilityElementActive(false, id);
      },
      view_id);
}

const uint8_t* get_accessibility_node(int64_t handle, uint32_t* length) {
  // Held until the token has been made, then released (on the main queue
  // when the id was deleted meanwhile).
  RetainedNsView registered = RetainNsView(handle);
  const NSObject* element = registered.get();
  if (!element) {
    auto* view = reinterpret_cast<NSView*>(static_cast<intptr_t>(handle));
    element = view ? view->window() : nullptr;
  }
  if (!element) {
    return nullptr;
  }
  RemoteToken token = CopyRemoteToken(element);
  *length = static_cast<uint32_t>(token.length);
  return token.bytes;
}

void post_accessibility_announcement(NSView* view, const char* text) {
  if (!text) {
    return;
  }
  // Text that is not valid UTF-8 is announced with each invalid sequence
  // read as U+FFFD, so that the listener still hears the rest of it.
  NSString* announcement = NSString::stringWithUTF8String(text);
  if (!announcement) {
    std::string repaired;
    const std::string original(text);
    utf8::replace_invalid(original.begin(), original.end(),
                          std::back_inserter(repaired));
    announcement = NSString::stringWithUTF8String(repaired.c_str());
  }
  NSWindow* window = view ? view->window() : nullptr;
  NSObject* objects[] = {
      announcement,
      NSNumber::numberWithLongLong(NSAccessibilityPriorityHigh),
  };
  NSObject* keys[] = {NSAccessibilityAnnouncementKey,
                      NSAccessibilityPriorityKey};
  NSAccessibilityPostNotificationWithUserInfo(
      window, NSAccessibilityAnnouncementRequestedNotification,
      NSDictionary::dictionaryWithObjects(objects, keys, 2));
}
