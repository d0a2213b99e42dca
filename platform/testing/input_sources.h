// Test controls of the current keyboard input source.

#ifndef PLATFORM_TESTING_INPUT_SOURCES_H_
#define PLATFORM_TESTING_INPUT_SOURCES_H_

#include <stddef.h>
#include <stdint.h>

#include "platform/text_input/input_source_state.h"

namespace platform_testing {

// The user picks a keyboard layout (the default), an input method, or no
// source at all. Any thread; the next TISCopyCurrentKeyboardInputSource
// sees it.
void SetCurrentInputSource(InputSourceKind kind);
InputSourceKind CurrentInputSource();

// References of input sources handed out and not released yet.
size_t OutstandingInputSourceCopies();
// How many copies of the current source have been handed out since the
// process started.
uint64_t InputSourceCopiesMade();

// Sets a source for the scope and puts the one before back at its end.
class ScopedInputSource {
 public:
  explicit ScopedInputSource(InputSourceKind kind)
      : previous_(CurrentInputSource()) {
    SetCurrentInputSource(kind);
  }
  ScopedInputSource(const ScopedInputSource&) = delete;
  ScopedInputSource& operator=(const ScopedInputSource&) = delete;
  ~ScopedInputSource() { SetCurrentInputSource(previous_); }

 private:
  const InputSourceKind previous_;
};

}  // namespace platform_testing

#endif  // PLATFORM_TESTING_INPUT_SOURCES_H_
