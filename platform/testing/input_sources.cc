/*
 * Passes the input source controls on to the text input layer; `::` keeps the two counters from
 * calling themselves.
 */
#include "platform/testing/input_sources.h"

namespace platform_testing {

void SetCurrentInputSource(InputSourceKind kind) {
  SetCurrentInputSourceKind(kind);
}

InputSourceKind CurrentInputSource() {
  return CurrentInputSourceKind();
}

size_t OutstandingInputSourceCopies() {
  return ::OutstandingInputSourceCopies();
}

uint64_t InputSourceCopiesMade() {
  return ::InputSourceCopiesMade();
}

}  // namespace platform_testing
