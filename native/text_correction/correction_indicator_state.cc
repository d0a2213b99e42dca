/*
 * Shows and dismisses the text-correction indicator through NSSpellChecker and keeps the single
 * record of it. Show() converts the rectangle and sets the record on the caller's thread, then
 * hands over to the main queue; the completion moves on to a global queue, where the callback runs
 * and Clear() resets the record. The mutex guards the view across these threads, while the flag is
 * atomic and can be read without it.
 */
#include "native/text_correction/correction_indicator_state.h"

#include <utility>

#include "base/no_destructor.h"
#include "platform/appkit/ns_spell_checker.h"
#include "platform/appkit/ns_window.h"
#include "platform/dispatch/dispatch.h"
#include "platform/foundation/scoped_typeref.h"

CorrectionIndicatorState* CorrectionIndicatorState::Get() {
  static NoDestructor<CorrectionIndicatorState> instance;
  return instance.get();
}

void CorrectionIndicatorState::Show(NSView* view,
                                    NSString* primary,
                                    NSArray* alternatives,
                                    const TextCompletionCallback& callback,
                                    NSRect screen_rect) {
  MutexLock lock(&mutex);
  NSSpellChecker* spell_checker = NSSpellChecker::sharedSpellChecker();
  NSRect window_rect = NSMakeRect(0, 0, 0, 0);
  NSWindow* window = view ? view->window() : nullptr;
  if (window) {
    window_rect = window->convertRectFromScreen(screen_rect);
  }
  NSRect view_rect = NSMakeRect(0, 0, 0, 0);
  if (view) {
    // A null source view means window coordinates, which is why the rectangle was first taken from
    // screen to window.
    view_rect = view->convertRect(window_rect, nullptr);
  }
  // Set before the request is posted, and under the mutex Clear() also takes, so this request's
  // completion cannot clear the record too early.
  shown = true;
  this->view = view;

  // The block runs after Show() may have returned, so it retains the objects it uses; `state`
  // needs no such hold because the instance is never destroyed.
  dispatch_async(
      dispatch_get_main_queue(),
      [spell_checker = ScopedTypeRef<NSSpellChecker*>(spell_checker,
                                                      OwnershipPolicy::kRetain),
       primary = ScopedTypeRef<NSString*>(primary, OwnershipPolicy::kRetain),
       alternatives =
           ScopedTypeRef<NSArray*>(alternatives, OwnershipPolicy::kRetain),
       view = ScopedTypeRef<NSView*>(view, OwnershipPolicy::kRetain),
       state = this, view_rect, callback]() {
        spell_checker->showCorrectionIndicatorOfType(
            NSCorrectionIndicatorTypeDefault, primary.get(), alternatives.get(),
            view_rect, view.get(), [state, callback](NSString* accepted) {
              // Nothing else happens on AppKit's thread.
              dispatch_async(dispatch_get_global_queue(0, 0),
                             [accepted = ScopedTypeRef<NSString*>(
                                  accepted, OwnershipPolicy::kRetain),
                              state, callback]() {
                               const char* text =
                                   accepted ? accepted->UTF8String() : nullptr;
                               if (callback) {
                                 callback(text ? text : "");
                               }
                               state->Clear();
                             });
            });
      });
}

bool CorrectionIndicatorState::IsShown() const {
  return shown.load();
}

void CorrectionIndicatorState::Dismiss() {
  MutexLock lock(&mutex);
  // The mutex is held during this call. A completion run from inside it only posts to the global
  // queue, so Clear() waits there and not on this thread.
  NSSpellChecker::sharedSpellChecker()->dismissCorrectionIndicatorForView(view);
}

void CorrectionIndicatorState::Clear() {
  MutexLock lock(&mutex);
  shown = false;
  view = nullptr;
}
