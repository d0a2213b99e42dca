// Test support: captured standard error.

#ifndef BASE_TESTING_SCOPED_STDERR_CAPTURE_H_
#define BASE_TESTING_SCOPED_STDERR_CAPTURE_H_

#include <string>

#include "base/testing/scoped_temp_dir.h"

namespace base_testing {

// Sends file descriptor 2 to a file while it lives; the original standard
// error comes back when it goes. One at a time per process.
class ScopedStderrCapture {
 public:
  ScopedStderrCapture();
  ScopedStderrCapture(const ScopedStderrCapture&) = delete;
  ScopedStderrCapture& operator=(const ScopedStderrCapture&) = delete;
  ~ScopedStderrCapture();

  // Everything written to standard error so far.
  std::string Read() const;

 private:
  ScopedTempDir dir_;
  int saved_stderr_;
};

}  // namespace base_testing

#endif  // BASE_TESTING_SCOPED_STDERR_CAPTURE_H_
