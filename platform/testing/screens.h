// Desktop control of the screens behind NSScreen.

#ifndef PLATFORM_TESTING_SCREENS_H_
#define PLATFORM_TESTING_SCREENS_H_

#include <stddef.h>

#include <vector>

#include "platform/appkit/ns_screen_internal.h"

namespace platform_testing {

// number (none leaves "NSScreenNumber" out), frame, backing scale factor.
using ScreenDescription = ::ScreenDescription;

// Replaces the desktop's screens, in order; `main_index` names the main
// screen (past the end: the first). An empty list leaves no screen at all,
// which is how the desktop starts. Thread-safe.
void SetScreens(const std::vector<ScreenDescription>& screens,
                size_t main_index = 0);

// Sets the screens for a scope and leaves none when it ends.
class ScopedScreens {
 public:
  explicit ScopedScreens(const std::vector<ScreenDescription>& screens,
                         size_t main_index = 0) {
    SetScreens(screens, main_index);
  }
  ScopedScreens(const ScopedScreens&) = delete;
  ScopedScreens& operator=(const ScopedScreens&) = delete;
  ~ScopedScreens() { SetScreens({}); }
};

}  // namespace platform_testing

#endif  // PLATFORM_TESTING_SCREENS_H_
