/*
 * Exercises the port name table through its public calls: sharing of names, counting of user
 * references, death of ports, refused arguments and use from several threads. Memory files serve
 * as objects whose identity can be compared by inode, and pipes show whether the table still holds
 * a descriptor, since a pipe's write end counts as closed after its last descriptor is gone. The
 * tests share one process-wide table, so they compare names and counts of rights they made
 * themselves and do not expect particular name values.
 */
#include "platform/mach/mach_port.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

#include "base/scoped_fd.h"
#include "gtest/gtest.h"
#include "platform/mach/descriptor_rights.h"
#include "platform/mach/testing/port_rights.h"

namespace {

// Each call makes a separate file, although the name is the same: memfd names need not be unique.
ScopedFd MakeMemoryFile() {
  return ScopedFd(memfd_create("mach_port_unittest", MFD_CLOEXEC));
}

// Descriptor numbers differ between duplicates, but the inode stays the same, so it tells whether
// two descriptors lead to one file.
ino_t InodeOf(int fd) {
  struct stat st;
  EXPECT_EQ(0, fstat(fd, &st));
  return st.st_ino;
}

using platform_testing::CopyDescriptor;
using platform_testing::IsValidName;
using platform_testing::NewReceiveRight;
using platform_testing::Pipe;
using platform_testing::Refs;
using platform_testing::TypeOf;

TEST(MachPortTest, SendRightsToOneObjectShareOneName) {
  ScopedFd surface = MakeMemoryFile();
  ScopedFd other = MakeMemoryFile();
  // dup gives another number for the same open file, which is what the table must recognize.
  ScopedFd surface_copy(dup(surface.get()));

  mach_port_t first = platform_mach_insert_send_right(surface.get());
  mach_port_t second = platform_mach_insert_send_right(surface_copy.get());
  mach_port_t third = platform_mach_insert_send_right(other.get());

  ASSERT_TRUE(MACH_PORT_VALID(first));
  EXPECT_EQ(first, second);
  EXPECT_NE(first, third);
  EXPECT_EQ(MACH_PORT_TYPE_SEND, TypeOf(first));
  // Two inserts for one object add up under one name; the separate file has its own name and
  // count.
  EXPECT_EQ(2u, Refs(first, MACH_PORT_RIGHT_SEND));
  EXPECT_EQ(1u, Refs(third, MACH_PORT_RIGHT_SEND));

  // The name gives the object.
  ScopedFd held = CopyDescriptor(first);
  ASSERT_TRUE(held.is_valid());
  EXPECT_EQ(InodeOf(surface.get()), InodeOf(held.get()));
}

TEST(MachPortTest, TableKeepsItsOwnDescriptorUntilTheLastReference) {
  Pipe pipe;
  mach_port_t name = platform_mach_insert_send_right(pipe.write_end.get());
  // The second insert raises the count to 2, so that the two releases below can be told apart.
  ASSERT_EQ(name, platform_mach_insert_send_right(pipe.write_end.get()));
  // From here on the table's duplicate is what keeps the write end open.
  pipe.write_end.reset();

  // The object stays open through the table's descriptor.
  ASSERT_FALSE(pipe.WriteEndClosed());
  // The temporary copy closes at the end of this statement and so does not hold the pipe open for
  // the later checks.
  ASSERT_EQ(1, write(CopyDescriptor(name).get(), "x", 1));
  char byte = 0;
  ASSERT_EQ(1, read(pipe.read_end.get(), &byte, 1));
  EXPECT_EQ('x', byte);

  EXPECT_EQ(KERN_SUCCESS, mach_port_deallocate(mach_task_self(), name));
  // 2 - 1 leaves one reference, so the name and its descriptor must both remain.
  EXPECT_EQ(1u, Refs(name, MACH_PORT_RIGHT_SEND));
  EXPECT_FALSE(pipe.WriteEndClosed());

  EXPECT_EQ(KERN_SUCCESS, mach_port_deallocate(mach_task_self(), name));
  // The count has reached 0: the table has closed its duplicate, and the name is invalid for every
  // call that follows.
  EXPECT_TRUE(pipe.WriteEndClosed());
  EXPECT_FALSE(IsValidName(name));
  EXPECT_FALSE(CopyDescriptor(name).is_valid());
  EXPECT_EQ(KERN_INVALID_NAME, mach_port_deallocate(mach_task_self(), name));
}

TEST(MachPortTest, CopiedDescriptorIsTheCallersAndOutlivesTheRight) {
  Pipe pipe;
  mach_port_t name = platform_mach_insert_send_right(pipe.write_end.get());
  // With the test's own write end closed, the table and then `copy` are the holders that matter.
  pipe.write_end.reset();
  ScopedFd copy = CopyDescriptor(name);
  ASSERT_TRUE(copy.is_valid());
  // The copy must not leak into a program started with exec.
  EXPECT_EQ(FD_CLOEXEC, fcntl(copy.get(), F_GETFD) & FD_CLOEXEC);

  // Releasing the right closes the table's descriptor, not the copy: a
  // number that could be reused under the caller's feet is never handed out.
  ASSERT_EQ(KERN_SUCCESS, mach_port_deallocate(mach_task_self(), name));
  EXPECT_FALSE(pipe.WriteEndClosed());
  ASSERT_EQ(1, write(copy.get(), "y", 1));
  char byte = 0;
  ASSERT_EQ(1, read(pipe.read_end.get(), &byte, 1));
  EXPECT_EQ('y', byte);
  // The last descriptor of the write end goes here, which proves that the table kept none after
  // the release.
  copy.reset();
  EXPECT_TRUE(pipe.WriteEndClosed());
}

// A holder of a stale name must get an error, not reach an object that was inserted later.
TEST(MachPortTest, FreedNameIsNotReusedForTheNextRight) {
  ScopedFd first_object = MakeMemoryFile();
  mach_port_t first = platform_mach_insert_send_right(first_object.get());
  ASSERT_EQ(KERN_SUCCESS, mach_port_deallocate(mach_task_self(), first));

  ScopedFd second_object = MakeMemoryFile();
  mach_port_t second = platform_mach_insert_send_right(second_object.get());
  ASSERT_TRUE(MACH_PORT_VALID(second));
  EXPECT_NE(first, second);
  EXPECT_FALSE(IsValidName(first));
  EXPECT_FALSE(CopyDescriptor(first).is_valid());
}

TEST(MachPortTest, InsertSendRightRefusesWhatIsNoDescriptor) {
  EXPECT_EQ(MACH_PORT_NULL, platform_mach_insert_send_right(-1));
  int closed = memfd_create("mach_port_unittest", MFD_CLOEXEC);
  // The number was open a moment ago, and nothing opens a descriptor before the next call, so it
  // is certain to be closed then.
  close(closed);
  EXPECT_EQ(MACH_PORT_NULL, platform_mach_insert_send_right(closed));
  EXPECT_FALSE(CopyDescriptor(MACH_PORT_NULL).is_valid());
  EXPECT_FALSE(CopyDescriptor(0x7fff03).is_valid());
}

// The state that a name is in before a table-driven test acts on it.
enum class Holding { kSendRight, kReceiveRight, kDeadName };

// Makes a fresh name in the wanted state; send rights and dead names start with one user
// reference. `*object` is filled for kSendRight alone. Failures are reported with EXPECT because
// gtest's ASSERT macros need a function that returns void.
mach_port_name_t MakeName(Holding holding, ScopedFd* object) {
  mach_port_name_t name = MACH_PORT_NULL;
  switch (holding) {
    case Holding::kSendRight:
      *object = MakeMemoryFile();
      name = platform_mach_insert_send_right(object->get());
      break;
    case Holding::kReceiveRight:
      name = NewReceiveRight();
      break;
    case Holding::kDeadName:
      EXPECT_EQ(KERN_SUCCESS,
                mach_port_allocate(mach_task_self(), MACH_PORT_RIGHT_DEAD_NAME,
                                   &name));
      break;
  }
  return name;
}

TEST(MachPortTest, ModRefs) {
  struct Case {
    Holding holding;
    mach_port_right_t right;
    mach_port_delta_t delta;
    kern_return_t result;
    mach_port_type_t type_after;
    mach_port_urefs_t refs_after;  // of the send right or the dead name
  };
  constexpr mach_port_type_t kSend = MACH_PORT_TYPE_SEND;
  constexpr mach_port_type_t kReceive = MACH_PORT_TYPE_RECEIVE;
  constexpr mach_port_type_t kDead = MACH_PORT_TYPE_DEAD_NAME;
  // Send rights and dead names start at 1, so a delta of 2 gives 3. A delta of -2 would give -1
  // and is refused, and 0xffff would give 65536 and overflows. In the refused rows the type and
  // count after the call equal those before it. MACH_PORT_RIGHT_NUMBER is not a right at all and
  // gives KERN_INVALID_VALUE, while a real right that the name lacks gives KERN_INVALID_RIGHT.
  const Case cases[] = {
      {Holding::kSendRight, MACH_PORT_RIGHT_SEND, 2, KERN_SUCCESS, kSend, 3},
      {Holding::kSendRight, MACH_PORT_RIGHT_SEND, 0, KERN_SUCCESS, kSend, 1},
      {Holding::kSendRight, MACH_PORT_RIGHT_SEND, -2, KERN_INVALID_VALUE, kSend,
       1},
      {Holding::kSendRight, MACH_PORT_RIGHT_SEND, 0xffff, KERN_UREFS_OVERFLOW,
       kSend, 1},
      {Holding::kSendRight, MACH_PORT_RIGHT_RECEIVE, -1, KERN_INVALID_RIGHT,
       kSend, 1},
      {Holding::kSendRight, MACH_PORT_RIGHT_SEND_ONCE, -1, KERN_INVALID_RIGHT,
       kSend, 1},
      {Holding::kSendRight, MACH_PORT_RIGHT_DEAD_NAME, 1, KERN_INVALID_RIGHT,
       kSend, 1},
      {Holding::kSendRight, MACH_PORT_RIGHT_PORT_SET, 1, KERN_INVALID_RIGHT,
       kSend, 1},
      {Holding::kSendRight, MACH_PORT_RIGHT_NUMBER, 1, KERN_INVALID_VALUE,
       kSend, 1},
      {Holding::kReceiveRight, MACH_PORT_RIGHT_RECEIVE, 0, KERN_SUCCESS,
       kReceive, 0},
      {Holding::kReceiveRight, MACH_PORT_RIGHT_RECEIVE, 1, KERN_INVALID_VALUE,
       kReceive, 0},
      {Holding::kReceiveRight, MACH_PORT_RIGHT_RECEIVE, -2, KERN_INVALID_VALUE,
       kReceive, 0},
      {Holding::kReceiveRight, MACH_PORT_RIGHT_SEND, 1, KERN_INVALID_RIGHT,
       kReceive, 0},
      {Holding::kDeadName, MACH_PORT_RIGHT_DEAD_NAME, 2, KERN_SUCCESS, kDead,
       3},
      {Holding::kDeadName, MACH_PORT_RIGHT_DEAD_NAME, -2, KERN_INVALID_VALUE,
       kDead, 1},
      {Holding::kDeadName, MACH_PORT_RIGHT_SEND, -1, KERN_INVALID_RIGHT, kDead,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "holding " << static_cast<int>(c.holding) << ", right "
                 << c.right << ", delta " << c.delta);
    ScopedFd object;
    // A new name for each row keeps one row's change from reaching the next.
    mach_port_name_t name = MakeName(c.holding, &object);
    EXPECT_EQ(c.result,
              mach_port_mod_refs(mach_task_self(), name, c.right, c.delta));
    EXPECT_EQ(c.type_after, TypeOf(name));
    // Counts can be asked for a right that the name does not hold: a name with a receive right
    // alone reports 0 send references, the refs_after of those rows.
    mach_port_right_t counted = c.type_after == kDead
                                    ? MACH_PORT_RIGHT_DEAD_NAME
                                    : MACH_PORT_RIGHT_SEND;
    EXPECT_EQ(c.refs_after, Refs(name, counted));
  }
}

TEST(MachPortTest, LastUserReferenceRemovesTheName) {
  for (Holding holding : {Holding::kSendRight, Holding::kDeadName}) {
    SCOPED_TRACE(static_cast<int>(holding));
    ScopedFd object;
    mach_port_name_t name = MakeName(holding, &object);
    mach_port_right_t right = holding == Holding::kDeadName
                                  ? MACH_PORT_RIGHT_DEAD_NAME
                                  : MACH_PORT_RIGHT_SEND;
    // Raised to 2 first, so that the next call removes several references at once: 1 + 1 - 2 = 0.
    ASSERT_EQ(KERN_SUCCESS,
              mach_port_mod_refs(mach_task_self(), name, right, 1));
    EXPECT_EQ(KERN_SUCCESS,
              mach_port_mod_refs(mach_task_self(), name, right, -2));
    EXPECT_FALSE(IsValidName(name));
  }
}

TEST(MachPortTest, NamesThatDenoteNothing) {
  ScopedFd object = MakeMemoryFile();
  mach_port_name_t stale = platform_mach_insert_send_right(object.get());
  // Releasing the single reference makes `stale` a name that was once valid.
  ASSERT_EQ(KERN_SUCCESS, mach_port_deallocate(mach_task_self(), stale));

  // MACH_PORT_NULL and MACH_PORT_DEAD are accepted where a send right may be
  // absent; a name that was never given, or was freed, is invalid.
  for (mach_port_name_t name : {MACH_PORT_NULL, MACH_PORT_DEAD}) {
    SCOPED_TRACE(name);
    mach_port_type_t type;
    // Starts at a value other than 0, so that the check below shows that the call stored its
    // result.
    mach_port_urefs_t refs = 7;
    EXPECT_EQ(KERN_SUCCESS, mach_port_deallocate(mach_task_self(), name));
    EXPECT_EQ(KERN_SUCCESS, mach_port_mod_refs(mach_task_self(), name,
                                               MACH_PORT_RIGHT_SEND, -1));
    // The leniency covers send rights and not receive rights: there is no port here whose receive
    // right could be destroyed.
    EXPECT_EQ(KERN_INVALID_NAME,
              mach_port_mod_refs(mach_task_self(), name,
                                 MACH_PORT_RIGHT_RECEIVE, -1));
    EXPECT_EQ(KERN_SUCCESS, mach_port_get_refs(mach_task_self(), name,
                                               MACH_PORT_RIGHT_SEND, &refs));
    EXPECT_EQ(0u, refs);
    // Asking for the type fails too, since these two values have no entry to describe.
    EXPECT_EQ(KERN_INVALID_NAME, mach_port_type(mach_task_self(), name, &type));
  }
  for (mach_port_name_t name : {stale, mach_port_name_t{0x7fff03}}) {
    SCOPED_TRACE(name);
    mach_port_type_t type;
    mach_port_urefs_t refs;
    EXPECT_EQ(KERN_INVALID_NAME, mach_port_deallocate(mach_task_self(), name));
    EXPECT_EQ(KERN_INVALID_NAME, mach_port_mod_refs(mach_task_self(), name,
                                                    MACH_PORT_RIGHT_SEND, 1));
    EXPECT_EQ(KERN_INVALID_NAME,
              mach_port_get_refs(mach_task_self(), name, MACH_PORT_RIGHT_SEND,
                                 &refs));
    EXPECT_EQ(KERN_INVALID_NAME, mach_port_type(mach_task_self(), name, &type));
  }
}

TEST(MachPortTest, AllocateMakesReceiveRightsAndDeadNames) {
  mach_port_name_t port = NewReceiveRight();
  EXPECT_EQ(MACH_PORT_TYPE_RECEIVE, TypeOf(port));
  EXPECT_EQ(1u, Refs(port, MACH_PORT_RIGHT_RECEIVE));
  EXPECT_EQ(0u, Refs(port, MACH_PORT_RIGHT_SEND));
  // Deallocate gives up send, send-once and dead-name references; a receive right goes away
  // through mach_port_mod_refs.
  EXPECT_EQ(KERN_INVALID_RIGHT, mach_port_deallocate(mach_task_self(), port));

  mach_port_name_t dead = MACH_PORT_NULL;
  ASSERT_EQ(KERN_SUCCESS, mach_port_allocate(mach_task_self(),
                                             MACH_PORT_RIGHT_DEAD_NAME, &dead));
  EXPECT_EQ(MACH_PORT_TYPE_DEAD_NAME, TypeOf(dead));
  EXPECT_EQ(1u, Refs(dead, MACH_PORT_RIGHT_DEAD_NAME));

  // Passed because a null pointer would give KERN_INVALID_ARGUMENT before the right is looked at;
  // its value is never read.
  mach_port_name_t unused;
  EXPECT_EQ(
      KERN_NOT_SUPPORTED,
      mach_port_allocate(mach_task_self(), MACH_PORT_RIGHT_PORT_SET, &unused));
  EXPECT_EQ(
      KERN_INVALID_VALUE,
      mach_port_allocate(mach_task_self(), MACH_PORT_RIGHT_SEND, &unused));
}

TEST(MachPortTest, SendRightsOfAPortJoinItsReceiveRight) {
  mach_port_name_t port = NewReceiveRight();
  // The port's own name is both target and source, so the new send right joins the receive right
  // there.
  ASSERT_EQ(KERN_SUCCESS, mach_port_insert_right(mach_task_self(), port, port,
                                                 MACH_MSG_TYPE_MAKE_SEND));
  EXPECT_EQ(MACH_PORT_TYPE_SEND_RECEIVE, TypeOf(port));
  EXPECT_EQ(1u, Refs(port, MACH_PORT_RIGHT_SEND));

  // A send right that arrives for the port's send end, by any descriptor,
  // lands under the receive right's name.
  ScopedFd send_end = CopyDescriptor(port);
  ASSERT_TRUE(send_end.is_valid());
  EXPECT_EQ(port, platform_mach_insert_send_right(send_end.get()));
  // One reference came from MAKE_SEND and one from the inserted descriptor.
  EXPECT_EQ(2u, Refs(port, MACH_PORT_RIGHT_SEND));

  // Giving up every send right leaves the receive right.
  ASSERT_EQ(KERN_SUCCESS, mach_port_mod_refs(mach_task_self(), port,
                                             MACH_PORT_RIGHT_SEND, -2));
  EXPECT_EQ(MACH_PORT_TYPE_RECEIVE, TypeOf(port));
  // A receive right alone gives no descriptor, although the port is alive.
  EXPECT_FALSE(CopyDescriptor(port).is_valid());
}

TEST(MachPortTest, DestroyingTheReceiveRightKillsThePort) {
  mach_port_name_t port = NewReceiveRight();
  ASSERT_EQ(KERN_SUCCESS, mach_port_insert_right(mach_task_self(), port, port,
                                                 MACH_MSG_TYPE_MAKE_SEND));
  // A second reference, so that the count of 2 after the port's death shows that references are
  // carried over and not reset to 1.
  ASSERT_EQ(KERN_SUCCESS, mach_port_mod_refs(mach_task_self(), port,
                                             MACH_PORT_RIGHT_SEND, 1));
  // A sender elsewhere holds another descriptor of the send end.
  ScopedFd remote_sender = CopyDescriptor(port);

  // `remote_sender` had to be copied before this call, because a dead name gives no descriptor.
  ASSERT_EQ(KERN_SUCCESS, mach_port_mod_refs(mach_task_self(), port,
                                             MACH_PORT_RIGHT_RECEIVE, -1));

  // The send rights under the name became a dead name with their references.
  EXPECT_EQ(MACH_PORT_TYPE_DEAD_NAME, TypeOf(port));
  EXPECT_EQ(2u, Refs(port, MACH_PORT_RIGHT_DEAD_NAME));
  EXPECT_FALSE(CopyDescriptor(port).is_valid());
  // The receive right is gone, so it can't be destroyed twice; the name still exists, hence not
  // KERN_INVALID_NAME.
  EXPECT_EQ(
      KERN_INVALID_RIGHT,
      mach_port_mod_refs(mach_task_self(), port, MACH_PORT_RIGHT_RECEIVE, -1));

  // Every other sender finds the port dead.
  EXPECT_EQ(-1, send(remote_sender.get(), "x", 1, MSG_NOSIGNAL));
  EXPECT_EQ(EPIPE, errno);

  // A send right to the dead port shows as a dead name when looked at.
  mach_port_name_t late = platform_mach_insert_send_right(remote_sender.get());
  ASSERT_TRUE(MACH_PORT_VALID(late));
  // The old name is now a plain dead name that no longer stands for the port, so the late right
  // gets a name of its own.
  EXPECT_NE(port, late);
  EXPECT_EQ(MACH_PORT_TYPE_DEAD_NAME, TypeOf(late));
  EXPECT_EQ(1u, Refs(late, MACH_PORT_RIGHT_DEAD_NAME));
  // Releases the single reference as a dead name, and the name goes with it.
  EXPECT_EQ(KERN_SUCCESS, mach_port_deallocate(mach_task_self(), late));
  EXPECT_FALSE(IsValidName(late));
}

// With no send rights under the name there is nothing to turn into a dead name, so the entry
// disappears.
TEST(MachPortTest, DestroyingALoneReceiveRightRemovesTheName) {
  mach_port_name_t port = NewReceiveRight();
  ASSERT_EQ(KERN_SUCCESS, mach_port_mod_refs(mach_task_self(), port,
                                             MACH_PORT_RIGHT_RECEIVE, -1));
  EXPECT_FALSE(IsValidName(port));
}

TEST(MachPortTest, InsertRight) {
  mach_port_name_t port = NewReceiveRight();
  mach_port_name_t other_port = NewReceiveRight();
  ScopedFd object = MakeMemoryFile();
  mach_port_name_t send_right = platform_mach_insert_send_right(object.get());
  constexpr mach_port_name_t kUnused = 0x7fff03;

  struct Case {
    mach_port_name_t name;
    mach_port_name_t poly;
    mach_msg_type_name_t disposition;
    kern_return_t result;
  };
  // The order matters, because the rows share their ports and the last three succeed. COPY_SEND on
  // `port` must fail while it has no send right, so it stands before the MAKE_SEND row that gives
  // it one.
  const Case cases[] = {
      {other_port, port, MACH_MSG_TYPE_MAKE_SEND, KERN_NAME_EXISTS},
      {kUnused, port, MACH_MSG_TYPE_MAKE_SEND, KERN_RIGHT_EXISTS},
      {kUnused, port, MACH_MSG_TYPE_MAKE_SEND_ONCE, KERN_NOT_SUPPORTED},
      {port, port, MACH_MSG_TYPE_MAKE_SEND_ONCE, KERN_NAME_EXISTS},
      {MACH_PORT_NULL, port, MACH_MSG_TYPE_MAKE_SEND, KERN_INVALID_VALUE},
      {port, port, MACH_MSG_TYPE_COPY_RECEIVE, KERN_INVALID_VALUE},
      {port, kUnused, MACH_MSG_TYPE_MAKE_SEND, KERN_INVALID_NAME},
      {port, port, MACH_MSG_TYPE_COPY_SEND, KERN_INVALID_RIGHT},
      {send_right, send_right, MACH_MSG_TYPE_MAKE_SEND, KERN_INVALID_RIGHT},
      {send_right, send_right, MACH_MSG_TYPE_COPY_SEND, KERN_SUCCESS},
      {send_right, send_right, MACH_MSG_TYPE_MOVE_SEND, KERN_SUCCESS},
      {port, port, MACH_MSG_TYPE_MAKE_SEND, KERN_SUCCESS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "name " << c.name << ", poly " << c.poly
                                    << ", disposition " << c.disposition);
    EXPECT_EQ(c.result, mach_port_insert_right(mach_task_self(), c.name, c.poly,
                                               c.disposition));
  }
  // One reference from the insert plus one from COPY_SEND. MOVE_SEND takes a reference and puts it
  // back under the same name, so it adds nothing.
  EXPECT_EQ(2u, Refs(send_right, MACH_PORT_RIGHT_SEND));
  EXPECT_EQ(MACH_PORT_TYPE_SEND_RECEIVE, TypeOf(port));
  EXPECT_EQ(1u, Refs(port, MACH_PORT_RIGHT_SEND));
  // The refused row that aimed at `other_port` left it as it was.
  EXPECT_EQ(MACH_PORT_TYPE_RECEIVE, TypeOf(other_port));
}

TEST(MachPortTest, CallsOnAnotherTaskFail) {
  mach_port_name_t port = NewReceiveRight();
  mach_port_name_t name;
  mach_port_type_t type;
  mach_port_urefs_t refs;
  // `port` is a valid name in this process, but it does not denote the task, so it must be refused
  // just like MACH_PORT_NULL.
  for (ipc_space_t task : {MACH_PORT_NULL, port}) {
    SCOPED_TRACE(task);
    EXPECT_EQ(MACH_SEND_INVALID_DEST,
              mach_port_allocate(task, MACH_PORT_RIGHT_RECEIVE, &name));
    EXPECT_EQ(MACH_SEND_INVALID_DEST, mach_port_deallocate(task, port));
    EXPECT_EQ(MACH_SEND_INVALID_DEST,
              mach_port_mod_refs(task, port, MACH_PORT_RIGHT_RECEIVE, -1));
    EXPECT_EQ(MACH_SEND_INVALID_DEST,
              mach_port_get_refs(task, port, MACH_PORT_RIGHT_RECEIVE, &refs));
    EXPECT_EQ(MACH_SEND_INVALID_DEST, mach_port_type(task, port, &type));
    EXPECT_EQ(
        MACH_SEND_INVALID_DEST,
        mach_port_insert_right(task, port, port, MACH_MSG_TYPE_MAKE_SEND));
  }
  // Among the refused calls were one to destroy the receive right and one to add a send right; an
  // unchanged type shows that neither took effect.
  EXPECT_EQ(MACH_PORT_TYPE_RECEIVE, TypeOf(port));
}

TEST(MachPortTest, TaskPortIsPinned) {
  EXPECT_EQ(MACH_PORT_TYPE_SEND, TypeOf(mach_task_self()));
  // Its single reference can't be given up, so code that releases the task port by mistake gets an
  // error and the name stays usable.
  EXPECT_EQ(KERN_INVALID_RIGHT,
            mach_port_deallocate(mach_task_self(), mach_task_self()));
  EXPECT_EQ(1u, Refs(mach_task_self(), MACH_PORT_RIGHT_SEND));
  // The name has the type of a send right, yet there is no descriptor behind it to hand out.
  EXPECT_FALSE(CopyDescriptor(mach_task_self()).is_valid());
}

TEST(MachPortTest, ConcurrentInsertsAndReleasesKeepCountsExact) {
  constexpr int kThreads = 4;
  constexpr int kIterations = 2000;
  std::array<Pipe, 3> pipes;
  // Set by the worker threads and checked once after they end, so that the loop needs no gtest
  // assertion in a thread.
  std::atomic<bool> failed{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kIterations; ++i) {
        // With four threads on three pipes, threads 0 and 3 start on the same pipe, so inserts and
        // releases of one object overlap. The threads share the pipes without a lock because they
        // just read the descriptor numbers.
        const Pipe& pipe = pipes[(t + i) % pipes.size()];
        mach_port_t name =
            platform_mach_insert_send_right(pipe.write_end.get());
        mach_port_type_t type = 0;
        // Between its insert and its release a thread holds a reference of its own, so the name
        // must stay a valid send right whatever the others release meanwhile.
        if (!MACH_PORT_VALID(name) ||
            mach_port_type(mach_task_self(), name, &type) != KERN_SUCCESS ||
            type != MACH_PORT_TYPE_SEND ||
            mach_port_deallocate(mach_task_self(), name) != KERN_SUCCESS) {
          failed = true;
        }
      }
    });
  }
  // Joined before `failed` is read and the pipes are closed, since the threads use both by
  // reference.
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_FALSE(failed);
  // Every reference was released, so the table closed each of its copies.
  for (Pipe& pipe : pipes) {
    // Closes the test's own descriptor first; a copy left in the table by a lost release would
    // then keep the write end open and fail the check.
    pipe.write_end.reset();
    EXPECT_TRUE(pipe.WriteEndClosed());
  }
}

}  // namespace
