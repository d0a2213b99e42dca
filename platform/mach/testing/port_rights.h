// Helpers of the Mach stand-in's tests, and of tests of its users: readers of
// a name's rights that expect success, new ports, a filler of a port's queue,
// and a pipe that shows when the last copy of a right to it is released.

#ifndef PLATFORM_MACH_TESTING_PORT_RIGHTS_H_
#define PLATFORM_MACH_TESTING_PORT_RIGHTS_H_

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "base/scoped_fd.h"
#include "gtest/gtest.h"
#include "platform/mach/descriptor_rights.h"
#include "platform/mach/mach_port.h"
#include "platform/mach/message.h"

namespace platform_testing {

inline mach_port_urefs_t Refs(mach_port_name_t name, mach_port_right_t right) {
  mach_port_urefs_t refs = 0xdead;
  EXPECT_EQ(KERN_SUCCESS,
            mach_port_get_refs(mach_task_self(), name, right, &refs));
  return refs;
}

inline mach_port_type_t TypeOf(mach_port_name_t name) {
  mach_port_type_t type = 0;
  EXPECT_EQ(KERN_SUCCESS, mach_port_type(mach_task_self(), name, &type));
  return type;
}

// A descriptor of the object behind `name`'s send right; invalid when the
// name holds none.
inline ScopedFd CopyDescriptor(mach_port_name_t name) {
  return ScopedFd(platform_mach_copy_send_right_descriptor(name));
}

inline bool IsValidName(mach_port_name_t name) {
  mach_port_type_t type;
  return mach_port_type(mach_task_self(), name, &type) == KERN_SUCCESS;
}

inline mach_port_name_t NewReceiveRight() {
  mach_port_name_t name = MACH_PORT_NULL;
  EXPECT_EQ(KERN_SUCCESS, mach_port_allocate(mach_task_self(),
                                             MACH_PORT_RIGHT_RECEIVE, &name));
  return name;
}

inline void Destroy(mach_port_name_t receive_right) {
  EXPECT_EQ(KERN_SUCCESS, mach_port_mod_refs(mach_task_self(), receive_right,
                                             MACH_PORT_RIGHT_RECEIVE, -1));
}

// Fills the queue of the receive right `port` with messages (id 7, no
// rights) to a send right until a send with no time to wait times out; how
// many it took.
inline int FillQueue(mach_port_name_t port) {
  mach_msg_header_t message = {};
  message.msgh_bits = MACH_MSGH_BITS(MACH_MSG_TYPE_MAKE_SEND, 0);
  message.msgh_size = sizeof(message);
  message.msgh_remote_port = port;
  message.msgh_id = 7;
  int sent = 0;
  while (sent < 100000 &&
         mach_msg(&message, MACH_SEND_MSG | MACH_SEND_TIMEOUT, sizeof(message),
                  0, MACH_PORT_NULL, 0, MACH_PORT_NULL) == MACH_MSG_SUCCESS) {
    ++sent;
  }
  return sent;
}

struct Pipe {
  Pipe() {
    int ends[2];
    EXPECT_EQ(0, pipe2(ends, O_CLOEXEC));
    read_end.reset(ends[0]);
    write_end.reset(ends[1]);
  }
  // True once every descriptor of the write end, the table's too, is closed;
  // waits up to `timeout_ms` for it.
  bool WriteEndClosed(int timeout_ms = 0) const {
    struct pollfd poll_fd = {read_end.get(), POLLIN, 0};
    return poll(&poll_fd, 1, timeout_ms) == 1 && (poll_fd.revents & POLLHUP);
  }
  ScopedFd read_end;
  ScopedFd write_end;
};

// A send right in this process's table to a pipe whose write end the test
// gives up, so that the pipe shows when the last copy of the right is
// released.
struct PipeRight {
  PipeRight() {
    name = platform_mach_insert_send_right(pipe.write_end.get());
    pipe.write_end.reset();
  }
  bool Released(int timeout_ms = 0) const {
    return pipe.WriteEndClosed(timeout_ms);
  }
  Pipe pipe;
  mach_port_name_t name;
};

}  // namespace platform_testing

#endif  // PLATFORM_MACH_TESTING_PORT_RIGHTS_H_
