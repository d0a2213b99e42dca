/*
 * Stands in for the spelling service's correction indicator: it logs each show and dismiss request
 * and keeps at most one indicator up. An indicator leaves through TakeIndicatorLocked(), whether
 * replaced, dismissed or ended, and its handler is called with the outcome, nil meaning nothing
 * was accepted. Handlers run after the mutex is released, so they may call back into the checker.
 */
#include "platform/appkit/ns_spell_checker.h"

#include <utility>

#include "platform/dispatch/dispatch.h"

NSSpellChecker* NSSpellChecker::sharedSpellChecker() {
  static NSSpellChecker* const checker = [] {
    NSSpellChecker* made = new NSSpellChecker();
    made->MakeConstant();
    return made;
  }();
  return checker;
}

void NSSpellChecker::showCorrectionIndicatorOfType(
    NSCorrectionIndicatorType type,
    NSString* primary_string,
    NSArray* alternative_strings,
    NSRect rect,
    NSView* view,
    NSCorrectionCompletionHandler handler) {
  std::optional<Indicator> previous;
  {
    MutexLock lock(&mutex_);
    show_requests_.push_back(
        {type,
         ScopedTypeRef<NSString*>(primary_string, OwnershipPolicy::kRetain),
         ScopedTypeRef<NSArray*>(alternative_strings, OwnershipPolicy::kRetain),
         rect, view, pthread_main_np() == 1});
    // The old indicator goes whichever view it belongs to, and must be taken before the next line
    // overwrites its handler.
    previous = TakeIndicatorLocked(nullptr, /*any_view=*/true);
    indicator_ = Indicator{view, std::move(handler)};
  }
  if (previous && previous->handler) {
    previous->handler(nullptr);
  }
}

void NSSpellChecker::dismissCorrectionIndicatorForView(NSView* view) {
  std::optional<Indicator> dismissed;
  {
    MutexLock lock(&mutex_);
    // Logged even when no indicator is up or it belongs to another view.
    dismiss_requests_.push_back({view, pthread_main_np() == 1});
    dismissed = TakeIndicatorLocked(view, /*any_view=*/false);
  }
  if (dismissed && dismissed->handler) {
    dismissed->handler(nullptr);
  }
}

std::vector<NSSpellChecker::ShowRequest> NSSpellChecker::ShowRequests() const {
  MutexLock lock(&mutex_);
  return show_requests_;
}

std::vector<NSSpellChecker::DismissRequest> NSSpellChecker::DismissRequests()
    const {
  MutexLock lock(&mutex_);
  return dismiss_requests_;
}

void NSSpellChecker::ClearRequests() {
  // Outlives the lock, so the strings and arrays of the old requests are released outside the
  // mutex.
  std::vector<ShowRequest> cleared;
  MutexLock lock(&mutex_);
  cleared.swap(show_requests_);
  dismiss_requests_.clear();
}

bool NSSpellChecker::IndicatorUp(NSView** view) const {
  MutexLock lock(&mutex_);
  // With no indicator up, the caller's variable is left as it was.
  if (indicator_ && view) {
    *view = indicator_->view;
  }
  return indicator_.has_value();
}

bool NSSpellChecker::EndIndicator(NSString* accepted) {
  std::optional<Indicator> ended;
  {
    MutexLock lock(&mutex_);
    ended = TakeIndicatorLocked(nullptr, /*any_view=*/true);
  }
  if (!ended) {
    return false;
  }
  if (ended->handler) {
    ended->handler(accepted);
  }
  return true;
}

// The caller must hold the mutex. Emptying `indicator_` while moving it out means a handler is
// handed out once; a plain move would leave the optional engaged.
std::optional<NSSpellChecker::Indicator> NSSpellChecker::TakeIndicatorLocked(
    NSView* view,
    bool any_view) {
  if (!indicator_ || (!any_view && indicator_->view != view)) {
    return std::nullopt;
  }
  return std::exchange(indicator_, std::nullopt);
}
