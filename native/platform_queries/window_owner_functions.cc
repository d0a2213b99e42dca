// find_window_owner of native/toolkit.h.

#include <vector>

#include "native/toolkit.h"
#include "platform/appkit/ns_application.h"
#include "platform/appkit/ns_screen.h"
#include "platform/appkit/ns_view.h"
#include "platform/appkit/ns_window.h"
#include "platform/foundation/ns_fast_enumeration.h"

// Looks for windows at exactly this rectangle, with y counted down from the top of the screen, and
// returns the first subview of the parent window's content view. On a screen 800 high, a frame
// with origin y 550 and height 200 has y = 800 - 550 - 200 = 50.
NSView* find_window_owner(void* /*unused_first*/,
                          void* /*unused_second*/,
                          int32_t x,
                          int32_t y,
                          int32_t width,
                          int32_t height) {
  const double wanted_x = x;
  const double wanted_y = y;
  const double wanted_width = width;
  const double wanted_height = height;
  std::vector<NSView*> owners;
  for (NSWindow* window : ForIn<NSWindow>(NSApp->windows())) {
    NSScreen* screen = window->screen();
    // Without a screen the height counts as 0, so y comes out negative for a window above the
    // origin.
    const NSRect screen_frame = screen ? screen->frame() : NSRect{};
    const NSRect frame = window->frame();
    // y downwards from the top of a screen that starts at y = 0.
    const double top_down_y =
        (screen_frame.size.height - frame.origin.y) - frame.size.height;
    if (frame.origin.x != wanted_x || top_down_y != wanted_y ||
        frame.size.width != wanted_width ||
        frame.size.height != wanted_height) {
      continue;
    }
    NSWindow* parent = window->parentWindow();
    NSView* content = parent ? parent->contentView() : nullptr;
    NSArray* subviews = content ? content->subviews() : nullptr;
    if (subviews && subviews->count() > 0) {
      owners.push_back(
          static_cast<NSView*>(subviews->objectAtIndexedSubscript(0)));
    }
  }
  // Several candidates are ambiguous and give null, even if they are the same view reached through
  // two child windows.
  return owners.size() == 1 ? owners.front() : nullptr;
}
