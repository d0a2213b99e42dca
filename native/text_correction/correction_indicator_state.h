// The process-wide record of the text-correction indicator: whether one is
// up and for which view. The key-event monitor reads it on every key event:
// while an indicator is up, a key event dismisses it instead of reaching the
// key listeners.

#ifndef NATIVE_TEXT_CORRECTION_CORRECTION_INDICATOR_STATE_H_
#define NATIVE_TEXT_CORRECTION_CORRECTION_INDICATOR_STATE_H_

#include <atomic>

#include "base/mutex.h"
#include "base/no_destructor.h"
#include "base/thread_annotations.h"
#include "native/toolkit.h"
#include "platform/appkit/ns_view.h"
#include "platform/foundation/ns_array.h"
#include "platform/foundation/ns_geometry.h"
#include "platform/foundation/ns_string.h"

// One instance, made on first use and never destroyed. The record holds one
// indicator only: a second Show() before the first completion overwrites the
// view, and the first completion to arrive clears the record, whichever
// Show() set it.
class CorrectionIndicatorState {
 public:
  static CorrectionIndicatorState* Get();

  CorrectionIndicatorState(const CorrectionIndicatorState&) = delete;
  CorrectionIndicatorState& operator=(const CorrectionIndicatorState&) = delete;

  // Records an indicator as up for `view` (not retained: the caller keeps
  // the view alive until the completion has run) and posts its show request
  // to the main queue; returns without waiting. `screen_rect` is the text's
  // rectangle in screen coordinates; it goes to AppKit in the view's (the
  // zero rectangle for a null view, converted from the zero window rectangle
  // for a view in no window). Runs on the caller's thread, which must be one
  // on which the view's window and geometry may be read. When AppKit
  // completes the indicator, a copy of `callback` is called once on a
  // global-queue thread with the accepted UTF-8 text ("" when none was
  // accepted, never null), and only after it returns is the record cleared.
  void Show(NSView* view,
            NSString* primary,
            NSArray* alternatives,
            const TextCompletionCallback& callback,
            NSRect screen_rect) EXCLUDES(mutex);

  // Whether an indicator is recorded as up. No lock; any thread.
  bool IsShown() const;

  // Asks AppKit to close the indicator of the recorded view; the record is
  // cleared by the completion that follows, not here. Main thread only (the
  // key-event monitor's handler).
  void Dismiss() EXCLUDES(mutex);

 private:
  friend class NoDestructor<CorrectionIndicatorState>;
  CorrectionIndicatorState() = default;
  ~CorrectionIndicatorState() = default;

  // After a completion's callback has returned.
  void Clear() EXCLUDES(mutex);

  // The view of the request made last; null when cleared.
  NSView* view GUARDED_BY(mutex) = nullptr;
  // Sequentially consistent, so that IsShown() needs no lock.
  std::atomic<bool> shown{false};
  // Serialises Show(), Dismiss() and the clearing; never held while the
  // callback runs, and no other lock is taken under it.
  Mutex mutex;
};

#endif  // NATIVE_TEXT_CORRECTION_CORRECTION_INDICATOR_STATE_H_
