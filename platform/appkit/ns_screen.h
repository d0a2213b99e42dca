// NSScreen: one display of the desktop, with its number, frame and backing
// scale. The desktop control (platform/testing/screens.h) sets the screens;
// there may be none at all.

#ifndef PLATFORM_APPKIT_NS_SCREEN_H_
#define PLATFORM_APPKIT_NS_SCREEN_H_

#include <stdint.h>

#include <optional>

#include "platform/foundation/ns_array.h"
#include "platform/foundation/ns_dictionary.h"
#include "platform/foundation/ns_geometry.h"
#include "platform/foundation/ns_object.h"
#include "platform/foundation/scoped_typeref.h"

// A screen's own values never change; setting the screens makes new screen
// objects. Every method is thread-safe.
class NSScreen : public NSObject {
 public:
  // The screens in the desktop's order, a new autoreleased array (empty when
  // there is no screen).
  static NSArray* screens();
  // The screen with the key window, as the desktop says (by default the
  // first); autoreleased, nil when there is no screen.
  static NSScreen* mainScreen();

  // The display's description, owned by the screen: "NSScreenNumber" holds
  // the display id as an NSNumber, unless the desktop gave the screen none.
  NSDictionary* deviceDescription() const;
  // The frame in the desktop's coordinates (origin at the bottom left of the
  // first screen, y upwards).
  NSRect frame() const;
  CGFloat backingScaleFactor() const;

  NSScreen(std::optional<uint32_t> number, NSRect frame, CGFloat scale);

 protected:
  ~NSScreen() override;

 private:
  ScopedTypeRef<NSDictionary*> device_description_;
  const NSRect frame_;
  const CGFloat backing_scale_factor_;
};

#endif  // PLATFORM_APPKIT_NS_SCREEN_H_
