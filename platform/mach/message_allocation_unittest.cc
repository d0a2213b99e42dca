// What the stand-in allocates for the rights that messages carry once a
// process has held as many at once before: nothing, neither for a request
// and its reply through a send-once right nor for a send right to a new
// object taken in and let go again.

#include <string.h>
#include <sys/socket.h>

#include "base/scoped_fd.h"
#include "base/testing/allocation_count.h"
#include "gtest/gtest.h"
#include "platform/mach/descriptor_rights.h"
#include "platform/mach/mach_port.h"
#include "platform/mach/message.h"
#include "platform/mach/testing/port_rights.h"

using base_testing::AllocationCount;
using base_testing::AllocationHookInstalled;

namespace {

using platform_testing::Destroy;
using platform_testing::NewReceiveRight;

struct Message {
  mach_msg_header_t header;
  uint32_t payload;
};

struct ReceiveBuffer {
  Message message;
  uint8_t trailer[64];
};

// A request to `service` with a send-once right to `reply`, received, and
// answered through that right, all on this thread.
void RequestAndReply(mach_port_t service, mach_port_t reply) {
  Message request = {};
  request.header.msgh_bits =
      MACH_MSGH_BITS(MACH_MSG_TYPE_MAKE_SEND, MACH_MSG_TYPE_MAKE_SEND_ONCE);
  request.header.msgh_size = sizeof(request);
  request.header.msgh_remote_port = service;
  request.header.msgh_local_port = reply;
  request.header.msgh_id = 1;
  ASSERT_EQ(MACH_MSG_SUCCESS,
            mach_msg(&request.header, MACH_SEND_MSG, sizeof(request), 0,
                     MACH_PORT_NULL, MACH_MSG_TIMEOUT_NONE, MACH_PORT_NULL));
  ReceiveBuffer received;
  memset(&received, 0, sizeof(received));
  ASSERT_EQ(MACH_MSG_SUCCESS, mach_msg(&received.message.header, MACH_RCV_MSG,
                                       0, sizeof(received), service,
                                       MACH_MSG_TIMEOUT_NONE, MACH_PORT_NULL));
  ASSERT_NE(MACH_PORT_NULL, received.message.header.msgh_remote_port);

  Message answer = {};
  answer.header.msgh_bits = MACH_MSGH_BITS(MACH_MSG_TYPE_MOVE_SEND_ONCE, 0);
  answer.header.msgh_size = sizeof(answer);
  answer.header.msgh_remote_port = received.message.header.msgh_remote_port;
  answer.header.msgh_id = 2;
  ASSERT_EQ(MACH_MSG_SUCCESS,
            mach_msg(&answer.header, MACH_SEND_MSG, sizeof(answer), 0,
                     MACH_PORT_NULL, MACH_MSG_TIMEOUT_NONE, MACH_PORT_NULL));
  memset(&received, 0, sizeof(received));
  ASSERT_EQ(MACH_MSG_SUCCESS, mach_msg(&received.message.header, MACH_RCV_MSG,
                                       0, sizeof(received), reply,
                                       MACH_MSG_TIMEOUT_NONE, MACH_PORT_NULL));
  ASSERT_EQ(2, received.message.header.msgh_id);
}

TEST(MessageAllocationTest, ARequestAndItsReplyAllocateNothingOnceWarm) {
  ASSERT_TRUE(AllocationHookInstalled());
  const mach_port_t service = NewReceiveRight();
  const mach_port_t reply = NewReceiveRight();
  RequestAndReply(service, reply);
  AllocationCount count;
  for (int i = 0; i < 10; ++i) {
    RequestAndReply(service, reply);
  }
  EXPECT_EQ(0, count.Get());
  Destroy(service);
  Destroy(reply);
}

// As a send right to an IOSurface of another process arrives.
TEST(MessageAllocationTest, ASendRightToANewObjectAllocatesNothingOnceWarm) {
  ASSERT_TRUE(AllocationHookInstalled());
  auto take_in_and_let_go = [] {
    int ends[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends));
    ScopedFd receive_end(ends[0]);
    ScopedFd send_end(ends[1]);
    const mach_port_t name = platform_mach_insert_send_right(send_end.get());
    ASSERT_NE(MACH_PORT_NULL, name);
    ASSERT_EQ(KERN_SUCCESS, mach_port_deallocate(mach_task_self(), name));
  };
  take_in_and_let_go();
  AllocationCount count;
  for (int i = 0; i < 10; ++i) {
    take_in_and_let_go();
  }
  EXPECT_EQ(0, count.Get());
}

}  // namespace
