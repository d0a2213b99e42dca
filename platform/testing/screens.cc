/*
 * Hands the screen list and the main index unchanged to SetDesktopScreens.
 */
#include "platform/testing/screens.h"

namespace platform_testing {

void SetScreens(const std::vector<ScreenDescription>& screens,
                size_t main_index) {
  SetDesktopScreens(screens, main_index);
}

}  // namespace platform_testing
