// The desktop's screen list behind NSScreen; set through
// platform/testing/screens.h.

#ifndef PLATFORM_APPKIT_NS_SCREEN_INTERNAL_H_
#define PLATFORM_APPKIT_NS_SCREEN_INTERNAL_H_

#include <stddef.h>
#include <stdint.h>

#include <optional>
#include <vector>

#include "platform/foundation/ns_geometry.h"

struct ScreenDescription {
  // The "NSScreenNumber" entry; none leaves the entry out.
  std::optional<uint32_t> number;
  NSRect frame;
  CGFloat backing_scale_factor = 1.0;
};

// Replaces the screens; `main_index` names the main screen (past the end:
// the first). Screen objects handed out before stay valid while retained.
void SetDesktopScreens(const std::vector<ScreenDescription>& screens,
                       size_t main_index);

class NSScreen;

// The screen that holds the largest part of `rect` (the first of equals),
// autoreleased; nil when `rect` meets no screen.
NSScreen* ScreenHoldingRect(NSRect rect);

#endif  // PLATFORM_APPKIT_NS_SCREEN_INTERNAL_H_
