/*
 * Wraps sendmsg and recvmsg so that a message's bytes and its descriptors, packed as one
 * SCM_RIGHTS control message, travel in a single call.
 */
#include "platform/mach/descriptor_passing.h"

#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform_mach {

ssize_t SendWithDescriptors(int socket,
                            const void* bytes,
                            size_t size,
                            const int* fds,
                            size_t fd_count,
                            int flags) {
  // iovec has no const form; sendmsg reads the bytes and does not write them.
  struct iovec iov = {const_cast<void*>(bytes), size};
  struct msghdr header = {};
  header.msg_iov = &iov;
  header.msg_iovlen = 1;
  // CMSG_FIRSTHDR views this buffer as a cmsghdr, hence the alignment. The memcpy below relies on
  // fd_count being at most kMaxDescriptorsPerMessage.
  alignas(struct cmsghdr) char
      control[CMSG_SPACE(kMaxDescriptorsPerMessage * sizeof(int))];
  if (fd_count > 0) {
    header.msg_control = control;
    header.msg_controllen = CMSG_SPACE(fd_count * sizeof(int));
    struct cmsghdr* rights = CMSG_FIRSTHDR(&header);
    rights->cmsg_level = SOL_SOCKET;
    rights->cmsg_type = SCM_RIGHTS;
    // CMSG_LEN leaves out the trailing padding that CMSG_SPACE counts: on 64-bit Linux one
    // descriptor gives 20 here and 24 in msg_controllen.
    rights->cmsg_len = CMSG_LEN(fd_count * sizeof(int));
    memcpy(CMSG_DATA(rights), fds, fd_count * sizeof(int));
  }
  return sendmsg(socket, &header, flags);
}

ssize_t ReceiveWithDescriptor(int socket,
                              void* bytes,
                              size_t capacity,
                              int flags,
                              ScopedFd* fd) {
  struct iovec iov = {bytes, capacity};
  alignas(struct cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))];
  struct msghdr header = {};
  header.msg_iov = &iov;
  header.msg_iovlen = 1;
  header.msg_control = control;
  header.msg_controllen = sizeof(control);
  // Emptied before the call, so that a failed recvmsg leaves no earlier descriptor in `*fd`.
  fd->reset();
  ssize_t size = recvmsg(socket, &header, flags | MSG_CMSG_CLOEXEC);
  if (size < 0) {
    return size;
  }
  ForEachArrivedDescriptor(&header, [fd](int received) {
    if (!fd->is_valid()) {
      fd->reset(received);
    } else {
      close(received);
    }
  });
  return size;
}

}  // namespace platform_mach
