// Datagrams with descriptors (SCM_RIGHTS) on Unix-domain sockets. Internal
// to the platform stand-in.

#ifndef PLATFORM_MACH_DESCRIPTOR_PASSING_H_
#define PLATFORM_MACH_DESCRIPTOR_PASSING_H_

#include <stddef.h>
#include <sys/types.h>

#include "native/base/scoped_fd.h"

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

}  // namespace platform_mach

#endif  // PLATFORM_MACH_DESCRIPTOR_PASSING_H_
