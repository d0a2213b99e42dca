// The display queries of native/toolkit.h.

#include "native/toolkit.h"
#include "platform/appkit/ns_screen.h"
#include "platform/appkit/ns_view.h"
#include "platform/appkit/ns_window.h"
#include "platform/foundation/ns_number.h"
#include "platform/foundation/ns_string.h"

namespace {

// A null screen and a screen whose description holds no number both give 0, so a result of 0 means
// that no number was found.
uint32_t DisplayIdOf(const NSScreen* screen) {
  if (!screen) {
    return 0;
  }
  static NSString* const key = NSString::constantString("NSScreenNumber");
  const auto* number = static_cast<const NSNumber*>(
      screen->deviceDescription()->objectForKey(key));
  return number ? number->unsignedIntValue() : 0;
}

}  // namespace

uint32_t get_primary_display_id() {
  return DisplayIdOf(NSScreen::mainScreen());
}

uint32_t get_display_id_for_window(NSView* view) {
  NSScreen* screen = nullptr;
  if (view) {
    if (NSWindow* window = view->window()) {
      screen = window->screen();
    }
  }
  // The screen is still null for a null view, a view without a window or a window on no screen;
  // the main screen then stands in.
  return DisplayIdOf(screen ? screen : NSScreen::mainScreen());
}

double get_scale_factor_for_display(uint32_t display_id) {
  NSArray* screens = NSScreen::screens();
  const auto count = static_cast<int32_t>(screens->count());
  for (int32_t i = 0; i < count; ++i) {
    const auto* screen = static_cast<const NSScreen*>(
        screens->objectAtIndex(static_cast<NSUInteger>(i)));
    // The first match in list order wins. A display_id of 0 matches the first screen without a
    // number, because DisplayIdOf gives 0 for it.
    if (DisplayIdOf(screen) == display_id) {
      return screen->backingScaleFactor();
    }
  }
  NSScreen* main = NSScreen::mainScreen();
  // Reached for an unknown id; 0.0 is left for the case of no main screen.
  return main ? main->backingScaleFactor() : 0.0;
}
