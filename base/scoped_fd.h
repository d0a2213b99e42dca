// ScopedFd: the single owner of a POSIX file descriptor.

#ifndef BASE_SCOPED_FD_H_
#define BASE_SCOPED_FD_H_

#include <unistd.h>

#include "base/scoped_generic.h"

struct ScopedFdCloseTraits {
  static constexpr int InvalidValue() { return -1; }
  static void Free(int fd) { close(fd); }
};

// Closes its descriptor when destroyed or reset; an empty holder reports -1.
using ScopedFd = ScopedGeneric<int, ScopedFdCloseTraits>;

#endif  // BASE_SCOPED_FD_H_
