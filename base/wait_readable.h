// Waiting, with a bound, for a descriptor to have something to read.

#ifndef BASE_WAIT_READABLE_H_
#define BASE_WAIT_READABLE_H_

#include <errno.h>
#include <poll.h>

// Whether `fd` becomes readable (or reaches its end) within `timeout_ms`
// (-1: no limit). Interrupted waits start again.
inline bool WaitReadable(int fd, int timeout_ms) {
  struct pollfd poll_fd = {fd, POLLIN, 0};
  int ready;
  do {
    ready = poll(&poll_fd, 1, timeout_ms);
  } while (ready < 0 && errno == EINTR);
  return ready == 1;
}

#endif  // BASE_WAIT_READABLE_H_
