/*
 * Points descriptor 2 at a file in a temporary directory and keeps a duplicate of the original to
 * restore on destruction.
 */
#include "base/testing/scoped_stderr_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include "base/testing/file_contents.h"
#include "gtest/gtest.h"

namespace base_testing {

ScopedStderrCapture::ScopedStderrCapture() : saved_stderr_(dup(STDERR_FILENO)) {
  int file = open(dir_.Join("stderr").c_str(),
                  O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  EXPECT_NE(-1, file);
  EXPECT_NE(-1, dup2(file, STDERR_FILENO));
  // Descriptor 2 now refers to the open file itself, so this extra one can go.
  close(file);
}

ScopedStderrCapture::~ScopedStderrCapture() {
  dup2(saved_stderr_, STDERR_FILENO);
  close(saved_stderr_);
}

std::string ScopedStderrCapture::Read() const {
  return ReadFile(dir_.Join("stderr"));
}

}  // namespace base_testing
