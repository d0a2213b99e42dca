/*
 * Puts test content on the named drag pasteboard. Each Add function writes one item holding a
 * single type and its value, so several calls build up several items until ClearDragPasteboard
 * empties them.
 */
#include "platform/testing/drag_pasteboard.h"

#include "platform/foundation/autorelease_pool.h"
#include "platform/foundation/ns_attributed_string.h"
#include "platform/foundation/ns_data.h"
#include "platform/foundation/ns_string.h"
#include "platform/foundation/ns_url.h"

namespace platform_testing {

namespace {

// The length is passed in UTF-16 units, so a zero unit inside `text` does not end the string.
NSString* StringOf(const std::u16string& text) {
  return NSString::stringWithCharacters(
      reinterpret_cast<const unichar*>(text.data()), text.size());
}

}  // namespace

NSPasteboard* DragPasteboard() {
  return NSPasteboard::pasteboardWithName(NSPasteboardNameDrag);
}

void ClearDragPasteboard() {
  DragPasteboard()->clearContents();
}

// Each control makes its objects in a pool of its own, so that the
// pasteboard's references are the only ones left.
void AddDragString(const NSString* type, const std::u16string& text) {
  ScopedAutoreleasePool pool;
  DragPasteboard()->writeItem({const_cast<NSString*>(type)}, {StringOf(text)});
}

void AddDragData(const NSString* type, const std::vector<uint8_t>& bytes) {
  ScopedAutoreleasePool pool;
  DragPasteboard()->writeItem(
      {const_cast<NSString*>(type)},
      {NSData::dataWithBytes(bytes.data(), bytes.size())});
}

void AddDragAttributedString(const std::u16string& text) {
  ScopedAutoreleasePool pool;
  // This reference is owned rather than autoreleased; it goes when the function returns, just
  // before the pool drains.
  ScopedTypeRef<NSObject*> attributed(
      NSObject::alloc<NSAttributedString>(StringOf(text)),
      OwnershipPolicy::kAssume);
  DragPasteboard()->writeItem({NSPasteboardTypeRTF}, {attributed.get()});
}

bool AddDragFileReference(const std::string& path) {
  ScopedAutoreleasePool pool;
  NSURL* url =
      NSURL::fileURLWithPath(NSString::stringWithUTF8String(path.c_str()));
  // The null test keeps a failed path conversion from being used, and a null reference URL then
  // ends the call before anything is written.
  NSURL* reference = url ? url->fileReferenceURL() : nullptr;
  if (!reference) {
    return false;
  }
  DragPasteboard()->writeItem({NSPasteboardTypeFileURL},
                              {reference->absoluteString()});
  return true;
}

}  // namespace platform_testing
