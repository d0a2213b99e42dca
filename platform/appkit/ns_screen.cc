/*
 * Holds the desktop as one mutex-guarded list of screens and an index for the main one.
 * SetDesktopScreens() builds a complete new list and swaps it in, so a reader gets the old desktop
 * or the new one, not a mix. Screens are handed out with a reference taken under the lock, which
 * keeps them usable after a swap until the caller's pool drains. The screens' own values are set
 * in the constructor and read without locking.
 */
#include "platform/appkit/ns_screen.h"

#include <algorithm>
#include <utility>

#include "base/mutex.h"
#include "base/no_destructor.h"
#include "base/thread_annotations.h"
#include "platform/appkit/ns_screen_internal.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/foundation/ns_number.h"
#include "platform/foundation/ns_string.h"

namespace {

// While there are screens, `main_index` is below their number; with none it is 0 and must not be
// used as an index.
struct Desktop {
  Mutex mutex;
  std::vector<ScopedTypeRef<NSScreen*>> screens GUARDED_BY(mutex);
  size_t main_index GUARDED_BY(mutex) = 0;
};

Desktop& GetDesktop() {
  static NoDestructor<Desktop> desktop;
  return *desktop;
}

}  // namespace

NSScreen::NSScreen(std::optional<uint32_t> number, NSRect frame, CGFloat scale)
    : frame_(frame), backing_scale_factor_(scale) {
  std::vector<NSObject*> objects;
  std::vector<NSObject*> keys;
  // Without a number both lists stay empty and the description is an empty dictionary, not nil.
  if (number) {
    objects.push_back(NSNumber::numberWithUnsignedInt(*number));
    static NSString* const key = NSString::constantString("NSScreenNumber");
    keys.push_back(key);
  }
  device_description_.reset(NSDictionary::dictionaryWithObjects(
                                objects.data(), keys.data(), objects.size()),
                            OwnershipPolicy::kRetain);
}

NSScreen::~NSScreen() = default;

NSArray* NSScreen::screens() {
  Desktop& desktop = GetDesktop();
  // Held until the array is made, because the array's own references are what keep the screens
  // alive after a swap.
  MutexLock lock(&desktop.mutex);
  std::vector<NSObject*> objects;
  for (const ScopedTypeRef<NSScreen*>& screen : desktop.screens) {
    objects.push_back(screen.get());
  }
  return NSArray::arrayWithObjects(objects.data(), objects.size());
}

NSScreen* NSScreen::mainScreen() {
  Desktop& desktop = GetDesktop();
  MutexLock lock(&desktop.mutex);
  if (desktop.screens.empty()) {
    return nullptr;
  }
  NSScreen* screen = desktop.screens[desktop.main_index].get();
  // Must happen before the lock goes: a swap right after it could release the desktop's reference,
  // the last one.
  screen->retain();
  screen->autorelease();
  return screen;
}

NSDictionary* NSScreen::deviceDescription() const {
  return device_description_.get();
}

NSRect NSScreen::frame() const {
  return frame_;
}

CGFloat NSScreen::backingScaleFactor() const {
  return backing_scale_factor_;
}

void SetDesktopScreens(const std::vector<ScreenDescription>& descriptions,
                       size_t main_index) {
  // Drains the temporary numbers and dictionaries made by the constructors; each screen has
  // retained its own description.
  ScopedAutoreleasePool pool;
  std::vector<ScopedTypeRef<NSScreen*>> screens;
  for (const ScreenDescription& description : descriptions) {
    screens.emplace_back(
        NSObject::alloc<NSScreen>(description.number, description.frame,
                                  description.backing_scale_factor),
        OwnershipPolicy::kAssume);
  }
  Desktop& desktop = GetDesktop();
  {
    MutexLock lock(&desktop.mutex);
    desktop.screens.swap(screens);
    // Tested against the new list, as the swap has already happened: index 99 with two screens
    // becomes 0.
    desktop.main_index = main_index < desktop.screens.size() ? main_index : 0;
  }
  // The old screens are released here, outside the lock.
}

NSScreen* ScreenHoldingRect(NSRect rect) {
  Desktop& desktop = GetDesktop();
  MutexLock lock(&desktop.mutex);
  NSScreen* best = nullptr;
  CGFloat best_area = 0;
  for (const ScopedTypeRef<NSScreen*>& screen : desktop.screens) {
    NSRect frame = screen->frame();
    // The overlap is the nearer right edge minus the farther left edge: x from 50 to 150 against a
    // frame from 0 to 100 gives 100 - 50 = 50.
    CGFloat width = std::min(rect.origin.x + rect.size.width,
                             frame.origin.x + frame.size.width) -
                    std::max(rect.origin.x, frame.origin.x);
    CGFloat height = std::min(rect.origin.y + rect.size.height,
                              frame.origin.y + frame.size.height) -
                     std::max(rect.origin.y, frame.origin.y);
    // Both sides are tested because two negative ones would multiply to a positive area. A shared
    // edge gives 0 and does not count, and the strict comparison keeps the first of equal screens.
    if (width > 0 && height > 0 && width * height > best_area) {
      best = screen.get();
      best_area = width * height;
    }
  }
  if (best) {
    best->retain();
    best->autorelease();
  }
  return best;
}
