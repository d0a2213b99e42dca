#include "native/key_events/key_event_monitor.h"

#include <stdint.h>

#include <bitset>
#include <utility>

#include "native/text_correction/correction_indicator_state.h"
#include "platform/dispatch/dispatch.h"
#include "platform/foundation/cf_base.h"
#include "platform/foundation/scoped_typeref.h"
#include "platform/text_input/text_input_sources.h"

namespace {

// The platform's virtual key codes of the keys that an input method leaves
// alone.
constexpr unsigned short kDirectInputKeyCodes[] = {
    18,   // kVK_ANSI_1
    19,   // kVK_ANSI_2
    20,   // kVK_ANSI_3
    21,   // kVK_ANSI_4
    22,   // kVK_ANSI_6
    23,   // kVK_ANSI_5
    25,   // kVK_ANSI_9
    26,   // kVK_ANSI_7
    28,   // kVK_ANSI_8
    29,   // kVK_ANSI_0
    36,   // kVK_Return
    48,   // kVK_Tab
    49,   // kVK_Space
    51,   // kVK_Delete
    53,   // kVK_Escape
    76,   // kVK_ANSI_KeypadEnter
    82,   // kVK_ANSI_Keypad0
    83,   // kVK_ANSI_Keypad1
    84,   // kVK_ANSI_Keypad2
    85,   // kVK_ANSI_Keypad3
    86,   // kVK_ANSI_Keypad4
    87,   // kVK_ANSI_Keypad5
    88,   // kVK_ANSI_Keypad6
    89,   // kVK_ANSI_Keypad7
    91,   // kVK_ANSI_Keypad8
    92,   // kVK_ANSI_Keypad9
    115,  // kVK_Home
    116,  // kVK_PageUp
    117,  // kVK_ForwardDelete
    119,  // kVK_End
    121,  // kVK_PageDown
    123,  // kVK_LeftArrow
    124,  // kVK_RightArrow
    125,  // kVK_DownArrow
    126,  // kVK_UpArrow
};

// Every direct code is below 128: membership is one bit test.
constexpr size_t kKeyCodeSetSize = 128;

const std::bitset<kKeyCodeSetSize>& DirectInputKeyCodes() {
  static const std::bitset<kKeyCodeSetSize> codes = [] {
    std::bitset<kKeyCodeSetSize> set;
    for (unsigned short code : kDirectInputKeyCodes) {
      set.set(code);
    }
    return set;
  }();
  return codes;
}

constexpr NSEventModifierFlags kControlOrCommand =
    NSEventModifierFlagControl | NSEventModifierFlagCommand;
static_assert(kControlOrCommand == 0x140000);
static_assert(KeyEventMonitor::kEventMask == 0x1C00);

}  // namespace

KeyEventMonitor::KeyEventMonitor(Callback callback)
    : callback(std::make_shared<const Callback>(std::move(callback))) {}

KeyEventMonitor::~KeyEventMonitor() {
  Stop();
}

void KeyEventMonitor::Start() {
  MutexLock lock(&mutex);
  if (token) {
    return;
  }
  std::shared_ptr<const Callback> handler_callback = callback;
  if (!handler_callback) {
    return;
  }
  token = NSEvent::addLocalMonitorForEventsMatchingMask(
      kEventMask, [handler_callback](NSEvent* event) {
        return OnLocalEvent(*handler_callback, event);
      });
}

void KeyEventMonitor::Stop() {
  NSObject* taken_token;
  std::shared_ptr<const Callback> taken_callback;
  {
    MutexLock lock(&mutex);
    taken_token = std::exchange(token, nullptr);
    taken_callback = std::move(callback);
  }
  if (!taken_token) {
    return;
  }
  // Refers neither to this monitor nor to its fields, which may be gone by
  // the time it runs.
  dispatch_async(dispatch_get_main_queue(),
                 [removed = ScopedTypeRef<NSObject*>(taken_token,
                                                     OwnershipPolicy::kRetain),
                  taken_callback = std::move(taken_callback)]() mutable {
                   NSEvent::removeMonitor(removed.get());
                   taken_callback.reset();
                 });
}

NSEvent* KeyEventMonitor::OnLocalEvent(const Callback& callback,
                                       NSEvent* event) {
  CorrectionIndicatorState* indicator = CorrectionIndicatorState::Get();
  if (indicator->IsShown()) {
    indicator->Dismiss();
    return event;
  }
  if (!callback) {
    return event;
  }
  const bool direct = IsDirectInputKeyCode(event);
  const bool input_method_active = CurrentInputSourceHasNoKeyLayout();
  if (input_method_active && !direct && !HasControlOrCommandModifier(event)) {
    return event;
  }
  callback(event, input_method_active);
  return event;
}

bool CurrentInputSourceHasNoKeyLayout() {
  TISInputSourceRef source = TISCopyCurrentKeyboardInputSource();
  if (!source) {
    return false;
  }
  const bool no_layout =
      TISGetInputSourceProperty(source, kTISPropertyUnicodeKeyLayoutData) ==
      nullptr;
  CFRelease(source);
  return no_layout;
}

bool IsDirectInputKeyCode(NSEvent* event) {
  const unsigned short code = event->keyCode();
  return code < kKeyCodeSetSize && DirectInputKeyCodes().test(code);
}

bool HasControlOrCommandModifier(NSEvent* event) {
  return (event->modifierFlags() & kControlOrCommand) != 0;
}
