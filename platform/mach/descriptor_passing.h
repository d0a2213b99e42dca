// Datagrams with descriptors (SCM_RIGHTS) on Unix-domain sockets. Internal
// to the platform stand-in.

#ifndef PLATFORM_MACH_DESCRIPTOR_PASSING_H_
#define PLATFORM_MACH_DESCRIPTOR_PASSING_H_

#include <stddef.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/types.h>

#include "base/scoped_fd.h"

namespace platform_mach {

// The most descriptors one SCM_RIGHTS message takes on Linux.
constexpr size_t kMaxDescriptorsPerMessage = 253;

// Sends `size` bytes with `fd_count` descriptors (at most
// kMaxDescriptorsPerMessage) as one message; sendmsg's result.
ssize_t SendWithDescriptors(int socket,
                            const void* bytes,
                            size_t size,
                            const int* fds,
                            size_t fd_count,
                            int flags);

// Receives one message of at most `capacity` bytes into `bytes` with at most
// one descriptor, which goes to `*fd` (empty when none came; extra ones are
// closed). recvmsg's result.
ssize_t ReceiveWithDescriptor(int socket,
                              void* bytes,
                              size_t capacity,
                              int flags,
                              ScopedFd* fd);

// Calls `visit(fd)` for each descriptor, in order, that arrived as
// SCM_RIGHTS with the message whose header recvmsg filled in; they are the
// visitor's to keep or close.
template <typename Visit>
void ForEachArrivedDescriptor(struct msghdr* header, Visit visit) {
  for (struct cmsghdr* message = CMSG_FIRSTHDR(header); message;
       message = CMSG_NXTHDR(header, message)) {
    if (message->cmsg_level != SOL_SOCKET || message->cmsg_type != SCM_RIGHTS) {
      continue;
    }
    const size_t count = (message->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (size_t i = 0; i < count; ++i) {
      int fd;
      memcpy(&fd, CMSG_DATA(message) + i * sizeof(int), sizeof(int));
      visit(fd);
    }
  }
}

}  // namespace platform_mach

#endif  // PLATFORM_MACH_DESCRIPTOR_PASSING_H_
