// Desktop control of the drag pasteboard: what the user drags.

#ifndef PLATFORM_TESTING_DRAG_PASTEBOARD_H_
#define PLATFORM_TESTING_DRAG_PASTEBOARD_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "platform/appkit/ns_pasteboard.h"

namespace platform_testing {

// The drag pasteboard (pasteboardWithName: NSPasteboardNameDrag).
NSPasteboard* DragPasteboard();

// Empties the drag pasteboard.
void ClearDragPasteboard();

// Adds an item to the drag pasteboard with one value: a string (`text`,
// UTF-16 units as they are), data, or an attributed string of `text`, which
// goes under NSPasteboardTypeRTF alone. Any thread.
void AddDragString(const NSString* type, const std::u16string& text);
void AddDragData(const NSString* type, const std::vector<uint8_t>& bytes);
void AddDragAttributedString(const std::u16string& text);
// Adds an item with the file reference URL of the existing file at the
// absolute `path` under NSPasteboardTypeFileURL, as the desktop drags a
// file; false, with nothing added, when the file does not exist.
bool AddDragFileReference(const std::string& path);

// Empties the drag pasteboard when the scope ends, so that a test leaves
// nothing on it.
class ScopedDragPasteboard {
 public:
  ScopedDragPasteboard() { ClearDragPasteboard(); }
  ScopedDragPasteboard(const ScopedDragPasteboard&) = delete;
  ScopedDragPasteboard& operator=(const ScopedDragPasteboard&) = delete;
  ~ScopedDragPasteboard() { ClearDragPasteboard(); }
};

}  // namespace platform_testing

#endif  // PLATFORM_TESTING_DRAG_PASTEBOARD_H_
