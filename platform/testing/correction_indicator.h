// Test controls of the spell checker's correction indicator: what it was
// asked to show and dismiss, and the user's answer to it.

#ifndef PLATFORM_TESTING_CORRECTION_INDICATOR_H_
#define PLATFORM_TESTING_CORRECTION_INDICATOR_H_

#include <vector>

#include "platform/appkit/ns_spell_checker.h"

namespace platform_testing {

using CorrectionShowRequest = NSSpellChecker::ShowRequest;
using CorrectionDismissRequest = NSSpellChecker::DismissRequest;

// Every show and dismiss request since the last clear, in order.
std::vector<CorrectionShowRequest> CorrectionShowRequests();
std::vector<CorrectionDismissRequest> CorrectionDismissRequests();
void ClearCorrectionRequests();

// Whether an indicator is up; its view in `*view` when one is and `view` is
// not null.
bool IsCorrectionIndicatorUp(NSView** view = nullptr);

// The user accepts `text` (UTF-8) in the indicator that is up: its handler
// is called with that text on the main thread. Returns once it has run;
// false when no indicator was up. Not on the main thread.
bool AcceptCorrection(const char* text);
// The user closes the indicator without accepting anything: its handler is
// called with nil on the main thread. Returns once it has run; false when no
// indicator was up. Not on the main thread.
bool DismissCorrectionByUser();

}  // namespace platform_testing

#endif  // PLATFORM_TESTING_CORRECTION_INDICATOR_H_
