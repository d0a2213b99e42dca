// The stand-in's current keyboard input source, set by the desktop controls
// of platform/testing/.

#ifndef PLATFORM_TEXT_INPUT_INPUT_SOURCE_STATE_H_
#define PLATFORM_TEXT_INPUT_INPUT_SOURCE_STATE_H_

#include <stddef.h>
#include <stdint.h>

enum class InputSourceKind { kKeyboardLayout, kInputMethod, kNone };

void SetCurrentInputSourceKind(InputSourceKind kind);
InputSourceKind CurrentInputSourceKind();
// References handed out by TISCopyCurrentKeyboardInputSource that have not
// been released yet.
size_t OutstandingInputSourceCopies();
// Calls of TISCopyCurrentKeyboardInputSource that returned a source.
uint64_t InputSourceCopiesMade();

#endif  // PLATFORM_TEXT_INPUT_INPUT_SOURCE_STATE_H_
