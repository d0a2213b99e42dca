/*
 * Reads and answers correction requests through the shared spell checker. The readers work on the
 * calling thread; the two user answers end the indicator on the main thread and bring the result
 * back.
 */
#include "platform/testing/correction_indicator.h"

#include "platform/foundation/ns_string.h"
#include "platform/testing/main_thread.h"

namespace platform_testing {

std::vector<CorrectionShowRequest> CorrectionShowRequests() {
  return NSSpellChecker::sharedSpellChecker()->ShowRequests();
}

std::vector<CorrectionDismissRequest> CorrectionDismissRequests() {
  return NSSpellChecker::sharedSpellChecker()->DismissRequests();
}

void ClearCorrectionRequests() {
  NSSpellChecker::sharedSpellChecker()->ClearRequests();
}

bool IsCorrectionIndicatorUp(NSView** view) {
  return NSSpellChecker::sharedSpellChecker()->IndicatorUp(view);
}

bool AcceptCorrection(const char* text) {
  bool ended = false;
  // Capturing `ended` by reference and `text` as a bare pointer works because RunOnMainThread
  // returns only after the closure has run.
  RunOnMainThread([text, &ended] {
    ended = NSSpellChecker::sharedSpellChecker()->EndIndicator(
        NSString::stringWithUTF8String(text));
  });
  return ended;
}

bool DismissCorrectionByUser() {
  bool ended = false;
  RunOnMainThread([&ended] {
    ended = NSSpellChecker::sharedSpellChecker()->EndIndicator(nullptr);
  });
  return ended;
}

}  // namespace platform_testing
