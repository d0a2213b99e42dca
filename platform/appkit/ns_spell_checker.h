// NSSpellChecker: the shared spell checker's correction indicator, the
// small popup that offers a primary text and alternatives next to a piece of
// text in a view.

#ifndef PLATFORM_APPKIT_NS_SPELL_CHECKER_H_
#define PLATFORM_APPKIT_NS_SPELL_CHECKER_H_

#include <functional>
#include <optional>
#include <vector>

#include "base/mutex.h"
#include "base/thread_annotations.h"
#include "platform/appkit/ns_view.h"
#include "platform/foundation/ns_array.h"
#include "platform/foundation/ns_geometry.h"
#include "platform/foundation/ns_object.h"
#include "platform/foundation/ns_string.h"
#include "platform/foundation/scoped_typeref.h"

enum NSCorrectionIndicatorType : NSInteger {
  NSCorrectionIndicatorTypeDefault = 0,
  NSCorrectionIndicatorTypeReversion = 1,
  NSCorrectionIndicatorTypeGuesses = 2,
};

// Called once per indicator with the text the user accepted, or nil when the
// indicator went away without one.
using NSCorrectionCompletionHandler = std::function<void(NSString*)>;

// One indicator is up at a time. AppKit wants the indicator messages on the
// main thread; the stand-in accepts them on any thread and records which
// thread sent each. The completion handler runs on the thread that ends the
// indicator: the main thread for the desktop's controls and for a request
// sent there. Thread-safe; no lock is held while a handler runs.
class NSSpellChecker : public NSObject {
 public:
  // The shared instance, never deallocated.
  static NSSpellChecker* sharedSpellChecker();

  // Puts up an indicator for `rect` (in `view`'s coordinates) in `view`
  // (may be nil), offering `primary_string` and `alternative_strings`
  // (retained for the record). An indicator already up is dismissed first:
  // its handler is called with nil.
  void showCorrectionIndicatorOfType(NSCorrectionIndicatorType type,
                                     NSString* primary_string,
                                     NSArray* alternative_strings,
                                     NSRect rect,
                                     NSView* view,
                                     NSCorrectionCompletionHandler handler)
      EXCLUDES(mutex_);
  // Takes down the indicator shown in `view` (nil matches an indicator
  // shown with a nil view), whose handler is then called with nil on this
  // thread. Nothing when no indicator is up in that view.
  void dismissCorrectionIndicatorForView(NSView* view) EXCLUDES(mutex_);

  // What the stand-in recorded; read through platform/testing/.
  struct ShowRequest {
    NSCorrectionIndicatorType type;
    ScopedTypeRef<NSString*> primary;
    ScopedTypeRef<NSArray*> alternatives;
    NSRect rect;
    // Not retained: a view may only be released on the main thread.
    NSView* view;
    bool on_main_thread;
  };
  struct DismissRequest {
    NSView* view;
    bool on_main_thread;
  };
  std::vector<ShowRequest> ShowRequests() const EXCLUDES(mutex_);
  std::vector<DismissRequest> DismissRequests() const EXCLUDES(mutex_);
  void ClearRequests() EXCLUDES(mutex_);
  // Whether an indicator is up, and in which view.
  bool IndicatorUp(NSView** view) const EXCLUDES(mutex_);
  // Ends the indicator that is up with `accepted` (nil: dismissed) on this
  // thread. False when none is up.
  bool EndIndicator(NSString* accepted) EXCLUDES(mutex_);

 private:
  NSSpellChecker() = default;
  ~NSSpellChecker() override = default;

  struct Indicator {
    NSView* view;
    NSCorrectionCompletionHandler handler;
  };
  // Takes the indicator that is up, if it is in `view` (any view when
  // `any_view`).
  std::optional<Indicator> TakeIndicatorLocked(NSView* view, bool any_view)
      REQUIRES(mutex_);

  mutable Mutex mutex_;
  std::optional<Indicator> indicator_ GUARDED_BY(mutex_);
  std::vector<ShowRequest> show_requests_ GUARDED_BY(mutex_);
  std::vector<DismissRequest> dismiss_requests_ GUARDED_BY(mutex_);
};

#endif  // PLATFORM_APPKIT_NS_SPELL_CHECKER_H_
