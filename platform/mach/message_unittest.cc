/*
 * Exercises mach_msg end to end: a test builds a message with MakeSimple or MakeComplex, passes it
 * through Send, takes it back with Receive, then checks the header, the rights and the reference
 * counts on both sides of the trip. Sender and receiver normally share one process and so one
 * table of names, which is why an arriving right can join a name that already exists. Rights are
 * often backed by a pipe or a memfd, so a test can see from outside the table whether the last
 * copy was closed. Tests of malformed or forged input skip mach_msg and write the wire form to a
 * copy of the port's descriptor. Blocking and destruction are tested with a second thread,
 * synchronised through atomics and WaitUntil.
 */
#include "platform/mach/message.h"

#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/scoped_fd.h"
#include "base/testing/thread_state.h"
#include "base/testing/wait_until.h"
#include "gtest/gtest.h"
#include "platform/mach/descriptor_passing.h"
#include "platform/mach/descriptor_rights.h"
#include "platform/mach/mach_port.h"
#include "platform/mach/message_internal.h"
#include "platform/mach/testing/port_rights.h"
#include "platform/testing/mach_ports.h"

using base_testing::CurrentThreadId;
using base_testing::ThreadSleepsInSyscall;
using base_testing::WaitUntil;

namespace {

using platform_testing::FillQueue;
using platform_testing::IsValidName;
using platform_testing::Pipe;
using platform_testing::PipeRight;
using platform_testing::Refs;
using platform_testing::TypeOf;

// Bounds receives that are expected to succeed: a lost message shows up as MACH_RCV_TIMED_OUT
// after ten seconds instead of hanging the test.
constexpr mach_msg_timeout_t kLongTimeoutMs = 10000;

mach_port_t NewPort() {
  return platform_testing::NewReceiveRight();
}

// 32 bytes: the 24-byte header and two payload words. It has no body, so the complex bit must stay
// clear when it is sent.
struct SimpleMessage {
  mach_msg_header_t header;
  uint32_t payload[2];
};

// 56 bytes without padding: header 0-23, descriptor count 24-27, two 12-byte descriptors 28-51,
// payload 52-55. The size cases in the refusal test depend on these offsets.
struct ComplexMessage {
  mach_msg_header_t header;
  mach_msg_body_t body;
  mach_msg_port_descriptor_t descriptors[2];
  uint32_t payload;
};

// A receive buffer with room for the trailer, and more.
struct ReceiveBuffer {
  // The views overlay the same 256 bytes, so one buffer serves both message forms and the trailer
  // can be found by byte offset. There is no initialiser; Receive clears the buffer before use.
  union {
    mach_msg_header_t header;
    SimpleMessage simple;
    ComplexMessage complex;
    uint8_t bytes[256];
  };
  // The trailer directly follows the message, so `offset` is the size of the message received. The
  // caller must keep offset + 8 within the 256 bytes. Copying out avoids reading a struct through
  // a byte pointer.
  mach_msg_trailer_t TrailerAt(size_t offset) const {
    mach_msg_trailer_t trailer;
    memcpy(&trailer, bytes + offset, sizeof(trailer));
    return trailer;
  }
};

// Makes the send right from the receive right that `port` must hold, under the same name. Each
// call adds one reference, so two calls leave a count of 2.
void AddSendRight(mach_port_t port) {
  EXPECT_EQ(KERN_SUCCESS, mach_port_insert_right(mach_task_self(), port, port,
                                                 MACH_MSG_TYPE_MAKE_SEND));
}

// Sends without a timeout, so it blocks while the queue is at its limit. `size` is passed apart
// from msgh_size, which lets tests send lengths that disagree with the header.
mach_msg_return_t Send(void* message, mach_msg_size_t size) {
  return mach_msg(static_cast<mach_msg_header_t*>(message), MACH_SEND_MSG, size,
                  0, MACH_PORT_NULL, MACH_MSG_TIMEOUT_NONE, MACH_PORT_NULL);
}

mach_msg_return_t Receive(ReceiveBuffer* buffer,
                          mach_port_t port,
                          mach_msg_size_t size = sizeof(ReceiveBuffer),
                          mach_msg_timeout_t timeout = kLongTimeoutMs) {
  // Clears the whole buffer, not just the `size` bytes offered, so that fields left from an
  // earlier receive cannot pass for new data. `size` must not exceed sizeof(ReceiveBuffer), as
  // mach_msg is told it may write that much.
  memset(buffer, 0, sizeof(*buffer));
  return mach_msg(&buffer->header, MACH_RCV_MSG | MACH_RCV_TIMEOUT, 0, size,
                  port, timeout, MACH_PORT_NULL);
}

// True when no message is waiting on `port`.
bool QueueIsEmpty(mach_port_t port) {
  // Polls with a timeout of 0. A message that is waiting gets consumed by the check, and the
  // rights it carries stay in the table, so this belongs where an empty queue is expected.
  ReceiveBuffer buffer;
  return Receive(&buffer, port, sizeof(buffer), 0) == MACH_RCV_TIMED_OUT;
}

// The reply half of the bits and msgh_local_port stay 0, meaning no reply port. The tests that
// write the wire form also use this helper; there the `destination` argument fills the field that
// refers to an attached descriptor.
SimpleMessage MakeSimple(mach_port_t destination,
                         mach_msg_type_name_t disposition,
                         mach_msg_id_t id = 7) {
  SimpleMessage message = {};
  message.header.msgh_bits = MACH_MSGH_BITS(disposition, 0);
  message.header.msgh_size = sizeof(message);
  message.header.msgh_remote_port = destination;
  message.header.msgh_id = id;
  message.payload[0] = 0x11111111;
  message.payload[1] = 0x22222222;
  return message;
}

// The destination is always given as MAKE_SEND, so `destination` must hold a receive right here
// unless the caller replaces the bits. For an unused slot, callers pass MACH_PORT_NULL with
// COPY_SEND, which travels as a null name.
ComplexMessage MakeComplex(mach_port_t destination,
                           mach_port_name_t first,
                           mach_msg_type_name_t first_disposition,
                           mach_port_name_t second,
                           mach_msg_type_name_t second_disposition) {
  ComplexMessage message = {};
  // The disposition 20 with the complex flag gives 0x80000014. Without the flag the descriptors
  // would be plain payload and carry no rights.
  message.header.msgh_bits =
      MACH_MSGH_BITS(MACH_MSG_TYPE_MAKE_SEND, 0) | MACH_MSGH_BITS_COMPLEX;
  message.header.msgh_size = sizeof(message);
  message.header.msgh_remote_port = destination;
  message.header.msgh_id = 9;
  message.body.msgh_descriptor_count = 2;
  message.descriptors[0].name = first;
  message.descriptors[0].disposition = first_disposition;
  message.descriptors[0].type = MACH_MSG_PORT_DESCRIPTOR;
  message.descriptors[1].name = second;
  message.descriptors[1].disposition = second_disposition;
  message.descriptors[1].type = MACH_MSG_PORT_DESCRIPTOR;
  message.payload = 0x33333333;
  return message;
}

TEST(MachMessageTest, SimpleMessageArrivesWithHeaderAndTrailer) {
  struct Case {
    mach_msg_type_name_t disposition;
    mach_msg_type_name_t received_type;
    // Counted between the send and the receive, before the arriving right can add a reference of
    // its own.
    mach_port_urefs_t send_refs_after;
  };
  // The name starts with two send references. The two MAKE dispositions draw on the receive right
  // and COPY duplicates, so these leave 2; MOVE gives one away and leaves 1. MAKE, COPY and MOVE
  // of a send right are indistinguishable on arrival: the receiver sees PORT_SEND for all three.
  const Case cases[] = {
      {MACH_MSG_TYPE_MAKE_SEND, MACH_MSG_TYPE_PORT_SEND, 2},
      {MACH_MSG_TYPE_COPY_SEND, MACH_MSG_TYPE_PORT_SEND, 2},
      {MACH_MSG_TYPE_MOVE_SEND, MACH_MSG_TYPE_PORT_SEND, 1},
      {MACH_MSG_TYPE_MAKE_SEND_ONCE, MACH_MSG_TYPE_PORT_SEND_ONCE, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.disposition);
    mach_port_t port = NewPort();
    AddSendRight(port);
    AddSendRight(port);
    SimpleMessage message = MakeSimple(port, c.disposition);
    ASSERT_EQ(MACH_MSG_SUCCESS, Send(&message, sizeof(message)));
    EXPECT_EQ(c.send_refs_after, Refs(port, MACH_PORT_RIGHT_SEND));

    ReceiveBuffer buffer;
    // Offers 32 + 8 = 40 bytes, exactly the message and its trailer, so a receive that demanded
    // more room would fail here.
    ASSERT_EQ(MACH_MSG_SUCCESS,
              Receive(&buffer, port, sizeof(SimpleMessage) + 8));
    // On arrival the destination's right is described in the local half and the reply's in the
    // remote half, the reverse of the sender's view. A send right gives 17 << 8 = 0x1100, a
    // send-once right 0x1200.
    EXPECT_EQ(MACH_MSGH_BITS(0, c.received_type), buffer.header.msgh_bits);
    EXPECT_EQ(sizeof(SimpleMessage), buffer.header.msgh_size);
    EXPECT_EQ(MACH_PORT_NULL, buffer.header.msgh_remote_port);
    EXPECT_EQ(port, buffer.header.msgh_local_port);
    EXPECT_EQ(0u, buffer.header.msgh_voucher_port);
    EXPECT_EQ(7, buffer.header.msgh_id);
    EXPECT_EQ(0x11111111u, buffer.simple.payload[0]);
    EXPECT_EQ(0x22222222u, buffer.simple.payload[1]);
    mach_msg_trailer_t trailer = buffer.TrailerAt(sizeof(SimpleMessage));
    EXPECT_EQ(MACH_MSG_TRAILER_FORMAT_0, trailer.msgh_trailer_type);
    EXPECT_EQ(8u, trailer.msgh_trailer_size);
  }
}

// Sends a request to `service` with `reply_port` as its reply port, given
// with `reply_disposition`, and receives it into `received`.
void SendRequestWithReplyPort(mach_port_t service,
                              mach_port_t reply_port,
                              mach_msg_type_name_t reply_disposition,
                              ReceiveBuffer* received) {
  // `service` must hold a receive right, for the MAKE_SEND and for the receive. The ASSERTs return
  // from this helper alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
  SimpleMessage request = MakeSimple(service, MACH_MSG_TYPE_MAKE_SEND);
  // Replaces the bits from MakeSimple, whose reply half is 0; a reply port named without a
  // disposition is refused. With MAKE_SEND_ONCE the value is 20 | 21 << 8 = 0x1514.
  request.header.msgh_bits =
      MACH_MSGH_BITS(MACH_MSG_TYPE_MAKE_SEND, reply_disposition);
  request.header.msgh_local_port = reply_port;
  ASSERT_EQ(MACH_MSG_SUCCESS, Send(&request, sizeof(request)));
  ASSERT_EQ(MACH_MSG_SUCCESS, Receive(received, service));
}

TEST(MachMessageTest, SendOnceReplyPortAnswersOnce) {
  mach_port_t service = NewPort();
  mach_port_t reply_port = NewPort();
  ReceiveBuffer received;
  ASSERT_NO_FATAL_FAILURE(SendRequestWithReplyPort(
      service, reply_port, MACH_MSG_TYPE_MAKE_SEND_ONCE, &received));
  // The reply right is now in the remote half and the service's in the local half: 18 | 17 << 8 =
  // 0x1112. A server can therefore answer by using the remote half as its disposition.
  EXPECT_EQ(
      MACH_MSGH_BITS(MACH_MSG_TYPE_PORT_SEND_ONCE, MACH_MSG_TYPE_PORT_SEND),
      received.header.msgh_bits);
  const mach_port_t reply_right = received.header.msgh_remote_port;
  // A send-once right always has a name of its own.
  ASSERT_NE(reply_port, reply_right);
  EXPECT_EQ(MACH_PORT_TYPE_SEND_ONCE, TypeOf(reply_right));
  EXPECT_EQ(1u, Refs(reply_right, MACH_PORT_RIGHT_SEND_ONCE));

  // Answering as the bits say moves the send-once right away.
  SimpleMessage reply = MakeSimple(
      reply_right, MACH_MSGH_BITS_REMOTE(received.header.msgh_bits), 8);
  ASSERT_EQ(MACH_MSG_SUCCESS, Send(&reply, sizeof(reply)));
  EXPECT_FALSE(IsValidName(reply_right));
  ReceiveBuffer answer;
  ASSERT_EQ(MACH_MSG_SUCCESS, Receive(&answer, reply_port));
  EXPECT_EQ(8, answer.header.msgh_id);
  EXPECT_EQ(MACH_MSGH_BITS(0, MACH_MSG_TYPE_PORT_SEND_ONCE),
            answer.header.msgh_bits);
  // The first answer used the right up and its name went with it, so the same message sent again
  // finds no destination.
  EXPECT_EQ(MACH_SEND_INVALID_DEST, Send(&reply, sizeof(reply)));
}

TEST(MachMessageTest, SendReplyPortArrivesUnderTheReceiveRightsName) {
  mach_port_t service = NewPort();
  mach_port_t reply_port = NewPort();
  ReceiveBuffer received;
  ASSERT_NO_FATAL_FAILURE(SendRequestWithReplyPort(
      service, reply_port, MACH_MSG_TYPE_MAKE_SEND, &received));
  // This process holds the receive right, so the arriving send right joins that name, unlike a
  // send-once right. The name then has both types and one send reference.
  EXPECT_EQ(reply_port, received.header.msgh_remote_port);
  EXPECT_EQ(MACH_PORT_TYPE_SEND_RECEIVE, TypeOf(reply_port));
  EXPECT_EQ(1u, Refs(reply_port, MACH_PORT_RIGHT_SEND));
}

TEST(MachMessageTest, PortDescriptorsCarryRights) {
  mach_port_t port = NewPort();
  // A descriptor that is no port can still be carried as a right. What it refers to matters when
  // it is used as a destination.
  ScopedFd object(memfd_create("message_unittest", MFD_CLOEXEC));
  mach_port_name_t right = platform_mach_insert_send_right(object.get());
  PipeRight moved;
  ComplexMessage message = MakeComplex(port, right, MACH_MSG_TYPE_COPY_SEND,
                                       moved.name, MACH_MSG_TYPE_MOVE_SEND);
  ASSERT_EQ(MACH_MSG_SUCCESS, Send(&message, sizeof(message)));
  // The copy in the queue does not count as a reference of the name; the count goes to 2 when the
  // message is received.
  EXPECT_EQ(1u, Refs(right, MACH_PORT_RIGHT_SEND));
  EXPECT_FALSE(IsValidName(moved.name));
  // The name is gone, but the queued message still holds the descriptor, so the pipe's write end
  // has to stay open.
  EXPECT_FALSE(moved.Released());

  ReceiveBuffer received;
  ASSERT_EQ(MACH_MSG_SUCCESS, Receive(&received, port));
  EXPECT_EQ(MACH_MSGH_BITS(0, MACH_MSG_TYPE_PORT_SEND) | MACH_MSGH_BITS_COMPLEX,
            received.header.msgh_bits);
  ASSERT_EQ(2u, received.complex.body.msgh_descriptor_count);
  const mach_msg_port_descriptor_t& first = received.complex.descriptors[0];
  const mach_msg_port_descriptor_t& second = received.complex.descriptors[1];
  // The copy arrives under the name the object already has here.
  EXPECT_EQ(right, first.name);
  EXPECT_EQ(2u, Refs(right, MACH_PORT_RIGHT_SEND));
  EXPECT_EQ(MACH_MSG_TYPE_PORT_SEND, first.disposition);
  EXPECT_EQ(MACH_MSG_PORT_DESCRIPTOR, first.type);
  // The moved right had left; it comes back under a new name.
  EXPECT_TRUE(MACH_PORT_VALID(second.name));
  EXPECT_NE(right, second.name);
  EXPECT_EQ(MACH_PORT_TYPE_SEND, TypeOf(second.name));
  EXPECT_EQ(0x33333333u, received.complex.payload);

  // Drops the single reference that arrived. It was the last holder of the pipe's write end, which
  // must close with it.
  EXPECT_EQ(KERN_SUCCESS, mach_port_deallocate(mach_task_self(), second.name));
  EXPECT_TRUE(moved.Released());
}

TEST(MachMessageTest, NullAndDeadNamesTravelAsThemselves) {
  mach_port_t port = NewPort();
  mach_port_name_t dead;
  ASSERT_EQ(KERN_SUCCESS, mach_port_allocate(mach_task_self(),
                                             MACH_PORT_RIGHT_DEAD_NAME, &dead));
  ComplexMessage message =
      MakeComplex(port, MACH_PORT_NULL, MACH_MSG_TYPE_COPY_SEND, dead,
                  MACH_MSG_TYPE_MOVE_SEND);
  ASSERT_EQ(MACH_MSG_SUCCESS, Send(&message, sizeof(message)));
  // Moving a dead name gives its reference away.
  EXPECT_FALSE(IsValidName(dead));

  ReceiveBuffer received;
  ASSERT_EQ(MACH_MSG_SUCCESS, Receive(&received, port));
  EXPECT_EQ(MACH_PORT_NULL, received.complex.descriptors[0].name);
  // The dead name's own value means nothing to a receiver, so it arrives as the constant
  // MACH_PORT_DEAD.
  EXPECT_EQ(MACH_PORT_DEAD, received.complex.descriptors[1].name);
}

TEST(MachMessageTest, TooLargeMessageIsDestroyedWithItsRights) {
  mach_port_t port = NewPort();
  PipeRight right;
  // 56 + 16 = 72 bytes are sent, while MakeComplex leaves msgh_size at 56. The result expected
  // below follows from the length given to the send, not from the header field.
  struct {
    ComplexMessage message;
    uint32_t padding[4];
  } large = {};
  large.message = MakeComplex(port, right.name, MACH_MSG_TYPE_MOVE_SEND,
                              MACH_PORT_NULL, MACH_MSG_TYPE_COPY_SEND);
  ASSERT_EQ(MACH_MSG_SUCCESS, Send(&large, sizeof(large)));
  ASSERT_FALSE(right.Released());

  // One byte short of the message and its trailer.
  ReceiveBuffer buffer;
  // The message and trailer need 72 + 8 = 80 bytes and the receive offers 76. By the 56 in the
  // header, 64 would have been enough.
  EXPECT_EQ(MACH_RCV_TOO_LARGE, Receive(&buffer, port, sizeof(large) + 8 - 4));
  // No receiver got a name for the right, so destroying the message must close its descriptor at
  // once.
  EXPECT_TRUE(right.Released());

  // The port goes on; a message that fits exactly arrives.
  SimpleMessage next = MakeSimple(port, MACH_MSG_TYPE_MAKE_SEND, 12);
  ASSERT_EQ(MACH_MSG_SUCCESS, Send(&next, sizeof(next)));
  ASSERT_EQ(MACH_MSG_SUCCESS,
            Receive(&buffer, port, sizeof(SimpleMessage) + 8));
  EXPECT_EQ(12, buffer.header.msgh_id);
}

// Runs a receive on another thread and destroys the receive right either
// before it starts or once it is blocked, asleep in `blocking_call`; both
// must end it at once.
void ExpectDestroyEndsReceive(bool while_blocked,
                              mach_port_t port,
                              long blocking_call = SYS_recvmsg) {
  // Zero means that the receiver has not yet published its thread id. The main thread tests for
  // that before it looks at the thread's state.
  std::atomic<pid_t> receiver_tid{0};
  std::atomic<mach_msg_return_t> result{MACH_MSG_SUCCESS};
  // In the blocked case the receiver may go ahead at once. Otherwise it is held back until the
  // right is gone, so that its call starts on a name that no longer exists.
  std::atomic<bool> may_start{while_blocked};
  std::thread receiver([&] {
    receiver_tid = CurrentThreadId();
    WaitUntil([&] { return may_start.load(); });
    ReceiveBuffer buffer;
    // Has no timeout, so with nobody sending, only the destruction can end it. If that wake-up
    // were lost, the join below would hang.
    result = mach_msg(&buffer.header, MACH_RCV_MSG, 0, sizeof(buffer), port,
                      MACH_MSG_TIMEOUT_NONE, MACH_PORT_NULL);
  });
  if (while_blocked) {
    // Inside the receive, and asleep in the call where it waits rather than
    // on a lock on its way there.
    EXPECT_TRUE(WaitUntil([&] {
      // The count covers the whole process, so no other receive may be running during this check.
      // The sleep test is needed too: a thread can be counted as receiving before it has reached
      // its blocking call.
      return receiver_tid != 0 &&
             platform_testing::MachReceivesInProgress() == 1 &&
             ThreadSleepsInSyscall(receiver_tid, blocking_call);
    })) << "the receive did not block";
  }
  // Dropping the one receive reference destroys the right.
  EXPECT_EQ(KERN_SUCCESS, mach_port_mod_refs(mach_task_self(), port,
                                             MACH_PORT_RIGHT_RECEIVE, -1));
  may_start = true;
  receiver.join();
  // A receive that had already found the right reports its death; one that starts afterwards finds
  // no receive right under the name.
  EXPECT_EQ(while_blocked ? MACH_RCV_PORT_DIED : MACH_RCV_INVALID_NAME,
            result.load());
}

TEST(MachMessageTest, DestroyingTheReceiveRightEndsABlockedReceive) {
  ExpectDestroyEndsReceive(/*while_blocked=*/true, NewPort());
}

TEST(MachMessageTest, ReceiveAfterTheReceiveRightIsDestroyedFails) {
  ExpectDestroyEndsReceive(/*while_blocked=*/false, NewPort());
}

TEST(MachMessageTest, DestroyingTheReceiveRightReleasesQueuedRights) {
  mach_port_t port = NewPort();
  PipeRight right;
  ComplexMessage message =
      MakeComplex(port, right.name, MACH_MSG_TYPE_MOVE_SEND, MACH_PORT_NULL,
                  MACH_MSG_TYPE_COPY_SEND);
  ASSERT_EQ(MACH_MSG_SUCCESS, Send(&message, sizeof(message)));
  ASSERT_FALSE(right.Released());
  ASSERT_EQ(KERN_SUCCESS, mach_port_mod_refs(mach_task_self(), port,
                                             MACH_PORT_RIGHT_RECEIVE, -1));
  // Nobody received the message, so the queue was the last holder of the moved right and must
  // release it along with the port.
  EXPECT_TRUE(right.Released());
}

TEST(MachMessageTest, SendToADeadNameFails) {
  for (mach_msg_type_name_t disposition :
       {MACH_MSG_TYPE_COPY_SEND, MACH_MSG_TYPE_MOVE_SEND}) {
    SCOPED_TRACE(disposition);
    mach_port_t port = NewPort();
    AddSendRight(port);
    AddSendRight(port);
    // The name survives because of its two send references: it turns into a dead name with a count
    // of 2.
    ASSERT_EQ(KERN_SUCCESS, mach_port_mod_refs(mach_task_self(), port,
                                               MACH_PORT_RIGHT_RECEIVE, -1));
    ASSERT_EQ(MACH_PORT_TYPE_DEAD_NAME, TypeOf(port));
    SimpleMessage message = MakeSimple(port, disposition);
    EXPECT_EQ(MACH_SEND_INVALID_DEST, Send(&message, sizeof(message)));
    // A move gives the dead name's reference away; a copy keeps it.
    EXPECT_EQ(disposition == MACH_MSG_TYPE_MOVE_SEND ? 1u : 2u,
              Refs(port, MACH_PORT_RIGHT_DEAD_NAME));
  }
}

TEST(MachMessageTest, SendToARightThatIsNoPortFailsAsToADeadPort) {
  for (mach_msg_type_name_t disposition :
       {MACH_MSG_TYPE_COPY_SEND, MACH_MSG_TYPE_MOVE_SEND}) {
    SCOPED_TRACE(disposition);
    PipeRight object;
    // Raises the count from 1 to 2, so that the name outlives a move and its remaining reference
    // can be inspected.
    ASSERT_EQ(KERN_SUCCESS, mach_port_mod_refs(mach_task_self(), object.name,
                                               MACH_PORT_RIGHT_SEND, 1));
    SimpleMessage message = MakeSimple(object.name, disposition);
    EXPECT_EQ(MACH_SEND_INVALID_DEST, Send(&message, sizeof(message)));
    // A move gives the reference away, as to a dead port; the name keeps
    // its object.
    EXPECT_EQ(MACH_PORT_TYPE_SEND, TypeOf(object.name));
    EXPECT_EQ(disposition == MACH_MSG_TYPE_MOVE_SEND ? 1u : 2u,
              Refs(object.name, MACH_PORT_RIGHT_SEND));
    EXPECT_FALSE(object.Released());
  }
}

TEST(MachMessageTest, ASendOnceRightThatIsNoPortTakesNoMessage) {
  // Only a peer that writes the wire form itself can hand over a send-once
  // right to something else: a pipe, or a socket of another kind. Sent to,
  // it fails as a dead port does, and no byte reaches the object.
  mach_port_t port = NewPort();
  AddSendRight(port);
  // Writing to a copy of the port's own descriptor skips the checks that mach_msg makes on the
  // sender's side, so the bytes reach the receiver as they are.
  ScopedFd send_end = platform_testing::CopyDescriptor(port);
  Pipe pipe;
  int stream[2];
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, stream));
  ScopedFd stream_end(stream[0]), stream_peer(stream[1]);
  struct Case {
    const char* what;
    int fd;
  } cases[] = {{"a pipe", pipe.write_end.get()},
               {"a stream socket", stream_end.get()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // In the wire form msgh_remote_port is not a name but a reference to an attached descriptor,
    // counted from 1. Here it means the first one, without kKnownPortFlag.
    SimpleMessage forged = MakeSimple(1, 0);
    // These are the bits as a receiver sees them: the reply right in the remote half, the
    // destination's in the local half.
    forged.header.msgh_bits =
        MACH_MSGH_BITS(MACH_MSG_TYPE_PORT_SEND_ONCE, MACH_MSG_TYPE_PORT_SEND);
    ASSERT_EQ(
        static_cast<ssize_t>(sizeof(forged)),
        platform_mach::SendWithDescriptors(
            send_end.get(), &forged, sizeof(forged), &c.fd, 1, MSG_NOSIGNAL));
    ReceiveBuffer buffer;
    ASSERT_EQ(MACH_MSG_SUCCESS, Receive(&buffer, port));
    const mach_port_t reply = buffer.header.msgh_remote_port;
    ASSERT_EQ(MACH_PORT_TYPE_SEND_ONCE, TypeOf(reply));

    SimpleMessage answer = MakeSimple(reply, MACH_MSG_TYPE_MOVE_SEND_ONCE);
    // With no claim about its kind, the descriptor has to be examined before use, and neither
    // object is a port.
    EXPECT_EQ(MACH_SEND_INVALID_DEST, Send(&answer, sizeof(answer)));
    // The move gave the right away, and the name with it.
    mach_port_type_t type = 0;
    EXPECT_EQ(KERN_INVALID_NAME,
              mach_port_type(mach_task_self(), reply, &type));
  }
  char byte;
  // EAGAIN shows an open but empty stream: stream_end is still held here, so a return of 0 for end
  // of file cannot occur, and a stray byte would give 1.
  EXPECT_EQ(-1, recv(stream_peer.get(), &byte, 1, MSG_DONTWAIT));
  EXPECT_EQ(EAGAIN, errno);
  // Closes this test's copy; the pipe then reports closure only if the table let go of its copy
  // too.
  pipe.write_end.reset();
  EXPECT_TRUE(pipe.WriteEndClosed());
}

TEST(MachMessageTest, ASendOnceRightsKindFromAnotherProcessIsTakenSafely) {
  // A message tells its receiver which send-once rights are ports, so that
  // replying needs no question to the descriptor. Another process that
  // writes the wire form itself can claim it for any object: a reply to a
  // pipe then fails as to a dead port; one to a socket of another kind goes
  // into that socket, which the forger handed over and could write itself,
  // so it gains nothing. The claim on any other right, or on no descriptor,
  // makes the message invalid: it is dropped with what it carried.
  mach_port_t port = NewPort();
  AddSendRight(port);
  ScopedFd send_end = platform_testing::CopyDescriptor(port);
  Pipe claimed_pipe, claimed_on_send_right, claimed_on_nothing;
  int stream[2];
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, stream));
  ScopedFd stream_end(stream[0]), stream_peer(stream[1]);

  // Descriptor 1 with the flag set: 0x10001. The flag by itself, as in the fourth entry, leaves 0
  // for the descriptor and so claims a port where none is referred to.
  const uint32_t first = 1 | platform_mach::kKnownPortFlag;
  struct Forged {
    mach_msg_type_name_t reply_type;
    uint32_t reference;
    int fd;
  } forged[] = {
      {MACH_MSG_TYPE_PORT_SEND_ONCE, first, claimed_pipe.write_end.get()},
      {MACH_MSG_TYPE_PORT_SEND_ONCE, first, stream_end.get()},
      {MACH_MSG_TYPE_PORT_SEND, first, claimed_on_send_right.write_end.get()},
      {MACH_MSG_TYPE_PORT_SEND_ONCE, platform_mach::kKnownPortFlag,
       claimed_on_nothing.write_end.get()},
      // Ends the run: a plain message without rights.
      {0, 0, -1},
  };
  // The child inherits send_end and the forged descriptors, so its messages come from a process
  // other than the receiver.
  const pid_t forger = fork();
  ASSERT_NE(-1, forger);
  if (forger == 0) {
    for (const Forged& f : forged) {
      SimpleMessage message = MakeSimple(f.reference, 0, 70);
      message.header.msgh_bits =
          MACH_MSGH_BITS(f.reply_type, MACH_MSG_TYPE_PORT_SEND);
      // The last entry has no descriptor, so it passes a count of 0 and fd is not used.
      if (platform_mach::SendWithDescriptors(send_end.get(), &message,
                                             sizeof(message), &f.fd,
                                             f.fd < 0 ? 0 : 1, MSG_NOSIGNAL) !=
          static_cast<ssize_t>(sizeof(message))) {
        // A gtest failure recorded in the child would not reach the parent, so the exit status
        // carries the result. _exit also skips the exit handlers inherited from the test program.
        _exit(1);
      }
    }
    _exit(0);
  }
  int status = 0;
  // Waiting first means that all five messages are queued and the child's descriptor copies are
  // closed before anything is received.
  ASSERT_EQ(forger, waitpid(forger, &status, 0));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // From here on only the table can hold the forged descriptors.
  claimed_pipe.write_end.reset();
  claimed_on_send_right.write_end.reset();
  claimed_on_nothing.write_end.reset();
  stream_end.reset();

  // Matches the first two forged entries in the order they were sent.
  struct Case {
    const char* what;
    mach_msg_return_t answered;
  } cases[] = {{"a pipe claimed as a port", MACH_SEND_INVALID_DEST},
               {"a stream socket claimed as a port", MACH_MSG_SUCCESS}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReceiveBuffer buffer;
    ASSERT_EQ(MACH_MSG_SUCCESS, Receive(&buffer, port));
    const mach_port_t reply = buffer.header.msgh_remote_port;
    ASSERT_EQ(MACH_PORT_TYPE_SEND_ONCE, TypeOf(reply));
    SimpleMessage answer = MakeSimple(reply, MACH_MSG_TYPE_MOVE_SEND_ONCE);
    EXPECT_EQ(c.answered, Send(&answer, sizeof(answer)));
    // Either way the move gave the right away, and the name with it.
    EXPECT_FALSE(IsValidName(reply));
  }
  EXPECT_TRUE(claimed_pipe.WriteEndClosed());
  // The answer went into the forger's own socket, and nothing else did.
  SimpleMessage delivered;
  // The claim was accepted, so the answer's 32 bytes were written to the stream as they would be
  // to a port.
  EXPECT_EQ(static_cast<ssize_t>(sizeof(delivered)),
            recv(stream_peer.get(), &delivered, sizeof(delivered), 0));
  // A return of 0 is end of file: no further byte was written, and the table has closed its copy
  // of the other end.
  EXPECT_EQ(0, recv(stream_peer.get(), &delivered, 1, 0));

  // The two invalid claims were dropped with their descriptors.
  ReceiveBuffer buffer;
  // Of five queued messages two were received above. This one call must pass over the two invalid
  // ones and return the fifth, which has no reply port.
  ASSERT_EQ(MACH_MSG_SUCCESS, Receive(&buffer, port));
  EXPECT_EQ(MACH_PORT_NULL, buffer.header.msgh_remote_port);
  EXPECT_TRUE(claimed_on_send_right.WriteEndClosed());
  EXPECT_TRUE(claimed_on_nothing.WriteEndClosed());
  EXPECT_TRUE(QueueIsEmpty(port));
}

TEST(MachMessageTest, ForwardingASendOnceRightDoesNotVouchForItsKind) {
  // A send-once right whose kind this process has not learnt travels on
  // without the claim, so the next receiver still asks the descriptor.
  mach_port_t port = NewPort();
  mach_port_t next = NewPort();
  AddSendRight(port);
  // Needed because the forwarded message below addresses `next` with COPY_SEND, which requires an
  // existing send right.
  AddSendRight(next);
  ScopedFd send_end = platform_testing::CopyDescriptor(port);
  int stream[2];
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, stream));
  ScopedFd stream_end(stream[0]), stream_peer(stream[1]);
  SimpleMessage forged = MakeSimple(1, 0);
  forged.header.msgh_bits =
      MACH_MSGH_BITS(MACH_MSG_TYPE_PORT_SEND_ONCE, MACH_MSG_TYPE_PORT_SEND);
  const int fd = stream_end.get();
  ASSERT_EQ(static_cast<ssize_t>(sizeof(forged)),
            platform_mach::SendWithDescriptors(
                send_end.get(), &forged, sizeof(forged), &fd, 1, MSG_NOSIGNAL));
  // Leaves the queued message as the only holder of this end, so the end of file checked last
  // shows when the right was let go.
  stream_end.reset();
  ReceiveBuffer buffer;
  ASSERT_EQ(MACH_MSG_SUCCESS, Receive(&buffer, port));

  // Moves the right on before this process has sent to it, and so before it could learn what the
  // descriptor is.
  ComplexMessage forward = MakeComplex(next, buffer.header.msgh_remote_port,
                                       MACH_MSG_TYPE_MOVE_SEND_ONCE,
                                       MACH_PORT_NULL, MACH_MSG_TYPE_COPY_SEND);
  forward.header.msgh_bits =
      MACH_MSGH_BITS(MACH_MSG_TYPE_COPY_SEND, 0) | MACH_MSGH_BITS_COMPLEX;
  ASSERT_EQ(MACH_MSG_SUCCESS, Send(&forward, sizeof(forward)));
  ASSERT_EQ(MACH_MSG_SUCCESS, Receive(&buffer, next));
  const mach_port_t forwarded = buffer.complex.descriptors[0].name;
  ASSERT_EQ(MACH_PORT_TYPE_SEND_ONCE, TypeOf(forwarded));

  SimpleMessage answer = MakeSimple(forwarded, MACH_MSG_TYPE_MOVE_SEND_ONCE);
  // The same kind of object took an answer in the previous test, where the claim was set. A
  // failure here shows that forwarding did not add the claim.
  EXPECT_EQ(MACH_SEND_INVALID_DEST, Send(&answer, sizeof(answer)));
  EXPECT_FALSE(IsValidName(forwarded));
  char byte;
  // End of file, not data: the failed move closed the descriptor and wrote nothing to it.
  EXPECT_EQ(0, recv(stream_peer.get(), &byte, 1, MSG_DONTWAIT));
}

TEST(MachMessageTest, InvalidMessagesAreRefusedAndChangeNothing) {
  mach_port_t port = NewPort();
  mach_port_t receive_only = NewPort();
  ScopedFd object(memfd_create("message_unittest", MFD_CLOEXEC));
  mach_port_name_t right = platform_mach_insert_send_right(object.get());
  // Must be a name that the table does not hold. Being constexpr, it can be used in the lambdas
  // below without a capture.
  constexpr mach_port_name_t kUnknown = 0x7fff03;

  struct Case {
    const char* what;
    // A plain function pointer accepts only lambdas without captures, so the names an edit may
    // need are passed in as arguments.
    void (*edit)(ComplexMessage* message,
                 mach_port_name_t right,
                 mach_port_t receive_only);
    mach_msg_size_t size;
    mach_msg_return_t result;
  };
  const mach_msg_size_t kFull = sizeof(ComplexMessage);
  const Case cases[] = {
      {"shorter than a header",
       [](ComplexMessage*, mach_port_name_t, mach_port_t) {}, 20,
       MACH_SEND_MSG_TOO_SMALL},
      {"size not a multiple of 4",
       [](ComplexMessage*, mach_port_name_t, mach_port_t) {}, kFull - 2,
       MACH_SEND_MSG_TOO_SMALL},
      {"descriptors beyond the size",
       [](ComplexMessage* m, mach_port_name_t, mach_port_t) {
         // Three descriptors would end at 28 + 36 = 64, beyond the 52 bytes sent. Two end at
         // exactly 52, so it is the count that makes this message too small.
         m->body.msgh_descriptor_count = 3;
       },
       kFull - 4, MACH_SEND_MSG_TOO_SMALL},
      {"bits outside the user's",
       [](ComplexMessage* m, mach_port_name_t, mach_port_t) {
         // This bit is not in MACH_MSGH_BITS_USER (0x801f1f1f), the bits a sender may set.
         m->header.msgh_bits |= 0x20000000;
       },
       kFull, MACH_SEND_INVALID_HEADER},
      {"no destination disposition",
       [](ComplexMessage* m, mach_port_name_t, mach_port_t) {
         // Drops the destination's disposition and keeps the complex flag; the port is still
         // named.
         m->header.msgh_bits = MACH_MSGH_BITS_COMPLEX;
       },
       kFull, MACH_SEND_INVALID_HEADER},
      {"reply port without disposition",
       [](ComplexMessage* m, mach_port_name_t, mach_port_t r) {
         m->header.msgh_local_port = r;
       },
       kFull, MACH_SEND_INVALID_HEADER},
      {"voucher",
       [](ComplexMessage* m, mach_port_name_t right, mach_port_t) {
         // 19 << 16 = 0x130000 lies within the user's bits, so the refusal concerns the voucher
         // and not the header.
         m->header.msgh_bits |=
             MACH_MSGH_BITS_SET_PORTS(0, 0, MACH_MSG_TYPE_COPY_SEND);
         m->header.msgh_voucher_port = right;
       },
       kFull, MACH_SEND_INVALID_VOUCHER},
      {"null destination",
       [](ComplexMessage* m, mach_port_name_t, mach_port_t) {
         m->header.msgh_remote_port = MACH_PORT_NULL;
       },
       kFull, MACH_SEND_INVALID_DEST},
      {"unknown destination",
       [](ComplexMessage* m, mach_port_name_t, mach_port_t) {
         m->header.msgh_remote_port = kUnknown;
       },
       kFull, MACH_SEND_INVALID_DEST},
      {"destination that is no port",
       [](ComplexMessage* m, mach_port_name_t right, mach_port_t) {
         m->header.msgh_remote_port = right;
         // COPY_SEND because the name holds a send right and no receive right to make one from. A
         // copy also costs no reference on failure, which the shared check for a count of 1 relies
         // on.
         m->header.msgh_bits = MACH_MSGH_BITS(MACH_MSG_TYPE_COPY_SEND, 0) |
                               MACH_MSGH_BITS_COMPLEX;
       },
       kFull, MACH_SEND_INVALID_DEST},
      {"the task port as destination",
       [](ComplexMessage* m, mach_port_name_t, mach_port_t) {
         m->header.msgh_remote_port = mach_task_self();
         m->header.msgh_bits = MACH_MSGH_BITS(MACH_MSG_TYPE_COPY_SEND, 0) |
                               MACH_MSGH_BITS_COMPLEX;
       },
       kFull, MACH_SEND_INVALID_DEST},
      {"unknown reply port",
       [](ComplexMessage* m, mach_port_name_t, mach_port_t) {
         m->header.msgh_local_port = kUnknown;
         m->header.msgh_bits |= MACH_MSGH_BITS(0, MACH_MSG_TYPE_MAKE_SEND_ONCE);
       },
       kFull, MACH_SEND_INVALID_REPLY},
      {"reply copy of a right not held",
       [](ComplexMessage* m, mach_port_name_t, mach_port_t r) {
         m->header.msgh_local_port = r;
         // receive_only has no send right to copy. MAKE_SEND would have been valid, since the
         // receive right is there.
         m->header.msgh_bits |= MACH_MSGH_BITS(0, MACH_MSG_TYPE_COPY_SEND);
       },
       kFull, MACH_SEND_INVALID_REPLY},
      {"out-of-line descriptor",
       [](ComplexMessage* m, mach_port_name_t, mach_port_t) {
         m->descriptors[1].type = MACH_MSG_OOL_DESCRIPTOR;
       },
       kFull, MACH_SEND_INVALID_TYPE},
      {"receive right in a descriptor",
       [](ComplexMessage* m, mach_port_name_t, mach_port_t r) {
         m->descriptors[1].name = r;
         // A known disposition that cannot be carried gives INVALID_RIGHT; the unknown value in
         // the next case gives INVALID_TYPE.
         m->descriptors[1].disposition = MACH_MSG_TYPE_MOVE_RECEIVE;
       },
       kFull, MACH_SEND_INVALID_RIGHT},
      {"unknown disposition",
       [](ComplexMessage* m, mach_port_name_t, mach_port_t) {
         m->descriptors[1].disposition = 99;
       },
       kFull, MACH_SEND_INVALID_TYPE},
      {"unknown name in a descriptor",
       [](ComplexMessage* m, mach_port_name_t, mach_port_t) {
         m->descriptors[1].name = kUnknown;
       },
       kFull, MACH_SEND_INVALID_RIGHT},
      {"two moves of a single reference",
       [](ComplexMessage* m, mach_port_name_t right, mach_port_t) {
         // Each move would be valid alone, but the name has one reference. The refusal must undo
         // the first move, or the count checked below would not be 1.
         m->descriptors[1].name = right;
         m->descriptors[0].disposition = MACH_MSG_TYPE_MOVE_SEND;
         m->descriptors[1].disposition = MACH_MSG_TYPE_MOVE_SEND;
       },
       kFull, MACH_SEND_INVALID_RIGHT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Valid as built, and it moves `right`, so each edit supplies the reason for refusal. A
    // message that got through by mistake would take the right away and disturb the cases after
    // it.
    ComplexMessage message =
        MakeComplex(port, right, MACH_MSG_TYPE_MOVE_SEND, MACH_PORT_NULL,
                    MACH_MSG_TYPE_COPY_SEND);
    c.edit(&message, right, receive_only);
    EXPECT_EQ(c.result, Send(&message, c.size));
    EXPECT_EQ(1u, Refs(right, MACH_PORT_RIGHT_SEND));
    // Shows that a refused message is not partly sent. `port` serves every case, so a leftover
    // would otherwise be blamed on a later one.
    EXPECT_TRUE(QueueIsEmpty(port));
  }
  // The cases that used this name as a reply port or in a descriptor must not have left a send
  // right on it or taken its receive right.
  EXPECT_EQ(MACH_PORT_TYPE_RECEIVE, TypeOf(receive_only));
}

TEST(MachMessageTest, TimeoutsBoundTheWait) {
  mach_port_t port = NewPort();
  ReceiveBuffer buffer;
  EXPECT_EQ(MACH_RCV_TIMED_OUT, Receive(&buffer, port, sizeof(buffer), 0));
  EXPECT_EQ(MACH_RCV_TIMED_OUT, Receive(&buffer, port, sizeof(buffer), 20));

  EXPECT_GT(FillQueue(port), 1);
  SimpleMessage message = MakeSimple(port, MACH_MSG_TYPE_MAKE_SEND);
  // The message is reused after the failure. That works because MAKE_SEND draws on the receive
  // right and takes no reference from the name.
  EXPECT_EQ(MACH_SEND_TIMED_OUT,
            mach_msg(&message.header, MACH_SEND_MSG | MACH_SEND_TIMEOUT,
                     sizeof(message), 0, MACH_PORT_NULL, 20, MACH_PORT_NULL));
  // Frees one place in the queue, so the next send succeeds even with a timeout of 0.
  ASSERT_EQ(MACH_MSG_SUCCESS, Receive(&buffer, port));
  EXPECT_EQ(MACH_MSG_SUCCESS,
            mach_msg(&message.header, MACH_SEND_MSG | MACH_SEND_TIMEOUT,
                     sizeof(message), 0, MACH_PORT_NULL, 0, MACH_PORT_NULL));
}

TEST(MachMessageTest, MessagesToSendOnceRightsPassTheQueueLimitWithoutWaiting) {
  mach_port_t port = NewPort();
  const int queued = FillQueue(port);
  ASSERT_GT(queued, 1);

  // Beyond the limit, each message to a send-once right is queued at once,
  // until the port holds all it can; then the send fails without waiting
  // for the time it was given.
  SimpleMessage message = MakeSimple(port, MACH_MSG_TYPE_MAKE_SEND_ONCE);
  int beyond = 0;
  mach_msg_return_t result;
  // The long timeout matters: with a timeout of 0 a full port would give MACH_SEND_TIMED_OUT
  // instead of MACH_SEND_NO_BUFFER. The bound on `beyond` ends the loop should the port never
  // report itself full.
  while ((result = mach_msg(&message.header, MACH_SEND_MSG | MACH_SEND_TIMEOUT,
                            sizeof(message), 0, MACH_PORT_NULL, kLongTimeoutMs,
                            MACH_PORT_NULL)) == MACH_MSG_SUCCESS &&
         beyond < 100000) {
    ++beyond;
  }
  EXPECT_EQ(MACH_SEND_NO_BUFFER, result);
  EXPECT_GE(beyond, queued);
  // A message to a send right still waits for room below the limit.
  SimpleMessage ordinary = MakeSimple(port, MACH_MSG_TYPE_MAKE_SEND);
  EXPECT_EQ(MACH_SEND_TIMED_OUT,
            mach_msg(&ordinary.header, MACH_SEND_MSG | MACH_SEND_TIMEOUT,
                     sizeof(ordinary), 0, MACH_PORT_NULL, 0, MACH_PORT_NULL));

  int received = 0;
  ReceiveBuffer buffer;
  while (Receive(&buffer, port, sizeof(buffer), 0) == MACH_MSG_SUCCESS) {
    ++received;
  }
  // The ordinary send timed out and the last send-once message was refused, so neither may appear
  // among those received.
  EXPECT_EQ(queued + beyond, received);
}

TEST(MachMessageTest, SendThatTimesOutKeepsTheRightsUnderTheirNames) {
  mach_port_t port = NewPort();
  FillQueue(port);
  ScopedFd object(memfd_create("message_unittest", MFD_CLOEXEC));
  mach_port_name_t right = platform_mach_insert_send_right(object.get());
  ComplexMessage message = MakeComplex(port, right, MACH_MSG_TYPE_MOVE_SEND,
                                       MACH_PORT_NULL, MACH_MSG_TYPE_COPY_SEND);
  EXPECT_EQ(MACH_SEND_TIMED_OUT,
            mach_msg(&message.header, MACH_SEND_MSG | MACH_SEND_TIMEOUT,
                     sizeof(message), 0, MACH_PORT_NULL, 20, MACH_PORT_NULL));
  // The moved right leaves the name while a send waits, so giving up has to restore it under the
  // same name with the same count; the caller may hold that value elsewhere.
  EXPECT_EQ(MACH_PORT_TYPE_SEND, TypeOf(right));
  EXPECT_EQ(1u, Refs(right, MACH_PORT_RIGHT_SEND));
}

TEST(MachMessageTest, BlockedSendHoldsTheRightsItMoves) {
  mach_port_t port = NewPort();
  const int queued = FillQueue(port);
  PipeRight right;
  // Starts as a failure, so the success checked after the join must have been stored by the
  // sender.
  std::atomic<mach_msg_return_t> result{KERN_FAILURE};
  std::thread sender([&] {
    ComplexMessage message =
        MakeComplex(port, right.name, MACH_MSG_TYPE_MOVE_SEND, MACH_PORT_NULL,
                    MACH_MSG_TYPE_COPY_SEND);
    result = Send(&message, sizeof(message));
  });
  // While the send waits for room, the moved right is no longer the name's:
  // it belongs to the message.
  EXPECT_TRUE(WaitUntil([&] { return !IsValidName(right.name); }));
  // Another thread cannot release a right that a waiting send has taken, so the message cannot
  // lose it before it is queued.
  EXPECT_EQ(KERN_INVALID_NAME,
            mach_port_deallocate(mach_task_self(), right.name));

  // Room for it: the send goes through, the right with it.
  ReceiveBuffer buffer;
  // Takes out just the messages that filled the queue. The first receive makes room for the
  // blocked one, which lines up behind the rest and is read after the join.
  for (int i = 0; i < queued; ++i) {
    ASSERT_EQ(MACH_MSG_SUCCESS, Receive(&buffer, port));
  }
  sender.join();
  EXPECT_EQ(MACH_MSG_SUCCESS, result.load());
  ASSERT_EQ(MACH_MSG_SUCCESS, Receive(&buffer, port));
  const mach_port_name_t arrived = buffer.complex.descriptors[0].name;
  EXPECT_EQ(MACH_PORT_TYPE_SEND, TypeOf(arrived));
  // The arrived name now holds the pipe's write end; the deallocate below drops that last
  // reference.
  EXPECT_FALSE(right.Released());
  EXPECT_EQ(KERN_SUCCESS, mach_port_deallocate(mach_task_self(), arrived));
  EXPECT_TRUE(right.Released());
}

TEST(MachMessageTest, ConcurrentSendersAndReceiversLoseNothing) {
  constexpr int kSenders = 4;
  constexpr int kReceivers = 2;
  constexpr int kMessagesPerSender = 300;
  mach_port_t port = NewPort();
  ScopedFd object(memfd_create("message_unittest", MFD_CLOEXEC));
  mach_port_name_t right = platform_mach_insert_send_right(object.get());

  std::atomic<int> received{0};
  std::atomic<bool> failed{false};
  std::vector<std::thread> threads;
  for (int r = 0; r < kReceivers; ++r) {
    threads.emplace_back([&] {
      for (;;) {
        ReceiveBuffer buffer;
        mach_msg_return_t result = Receive(&buffer, port);
        // Both are normal ends once the main thread destroys the right: the first for a receiver
        // that was waiting, the second for one that was between two calls.
        if (result == MACH_RCV_PORT_DIED || result == MACH_RCV_INVALID_NAME) {
          return;
        }
        // The copy must arrive under the existing name, and the deallocate gives back the
        // reference it added. The test's own reference is kept throughout, so the name stays valid
        // between messages. A timeout also counts as a failure here.
        if (result != MACH_MSG_SUCCESS ||
            buffer.complex.descriptors[0].name != right ||
            mach_port_deallocate(mach_task_self(), right) != KERN_SUCCESS) {
          failed = true;
          return;
        }
        ++received;
      }
    });
  }
  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s) {
    senders.emplace_back([&] {
      for (int i = 0; i < kMessagesPerSender; ++i) {
        ComplexMessage message =
            MakeComplex(port, right, MACH_MSG_TYPE_COPY_SEND, MACH_PORT_NULL,
                        MACH_MSG_TYPE_COPY_SEND);
        if (Send(&message, sizeof(message)) != MACH_MSG_SUCCESS) {
          failed = true;
        }
      }
    });
  }
  for (std::thread& sender : senders) {
    sender.join();
  }
  // Destroying the port discards what is still queued, so all 4 * 300 = 1200 messages have to be
  // counted first. A failure ends the wait early.
  WaitUntil(
      [&] { return received == kSenders * kMessagesPerSender || failed; });
  ASSERT_EQ(KERN_SUCCESS, mach_port_mod_refs(mach_task_self(), port,
                                             MACH_PORT_RIGHT_RECEIVE, -1));
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_FALSE(failed);
  EXPECT_EQ(kSenders * kMessagesPerSender, received.load());
  // Back to the original reference: the copies that were sent and the deallocates on arrival
  // balance out.
  EXPECT_EQ(1u, Refs(right, MACH_PORT_RIGHT_SEND));
}

TEST(MachMessageTest, DatagramsNotInTheMessageFormAreDropped) {
  mach_port_t port = NewPort();
  AddSendRight(port);
  ScopedFd send_end = platform_testing::CopyDescriptor(port);
  Pipe pipe;

  // Garbage, and a well-formed header whose descriptor count does not match
  // the descriptor it carries: both are dropped, the descriptor closed.
  ASSERT_EQ(5, send(send_end.get(), "hello", 5, MSG_NOSIGNAL));
  SimpleMessage forged = MakeSimple(MACH_PORT_NULL, 0);
  // The remote half is 0, so the header announces no reply right although one descriptor is
  // attached.
  forged.header.msgh_bits = MACH_MSGH_BITS(0, MACH_MSG_TYPE_PORT_SEND);
  const int fd = pipe.write_end.get();
  ASSERT_EQ(static_cast<ssize_t>(sizeof(forged)),
            platform_mach::SendWithDescriptors(
                send_end.get(), &forged, sizeof(forged), &fd, 1, MSG_NOSIGNAL));
  // With this copy closed, the queued datagram is the last holder of the pipe's write end.
  pipe.write_end.reset();

  // The id 21 tells this message from the forged one, which has the default id 7. The single
  // receive below must skip both bad datagrams to reach it.
  SimpleMessage real = MakeSimple(port, MACH_MSG_TYPE_COPY_SEND, 21);
  ASSERT_EQ(MACH_MSG_SUCCESS, Send(&real, sizeof(real)));
  ReceiveBuffer buffer;
  ASSERT_EQ(MACH_MSG_SUCCESS, Receive(&buffer, port));
  EXPECT_EQ(21, buffer.header.msgh_id);
  EXPECT_TRUE(pipe.WriteEndClosed());
}

TEST(MachMessageTest, PortShutDownByAPeerGoesDeafWithoutSpinning) {
  mach_port_t port = NewPort();
  AddSendRight(port);
  // The copy is a temporary that closes at the end of the statement, but shutdown acts on the
  // socket it shares with the port, so the effect lasts.
  ASSERT_EQ(0,
            shutdown(platform_testing::CopyDescriptor(port).get(), SHUT_RDWR));
  SimpleMessage message = MakeSimple(port, MACH_MSG_TYPE_COPY_SEND);
  EXPECT_EQ(MACH_SEND_INVALID_DEST, Send(&message, sizeof(message)));
  ReceiveBuffer buffer;
  // The receive right still exists, so the result is a timeout and not MACH_RCV_PORT_DIED.
  EXPECT_EQ(MACH_RCV_TIMED_OUT, Receive(&buffer, port, sizeof(buffer), 20));
  // A receive waits, as on a port nobody sends to, until the right goes.
  ExpectDestroyEndsReceive(/*while_blocked=*/true, port, SYS_futex);
}

}  // namespace
