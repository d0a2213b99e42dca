/*
 * Checks what the two holders give back when they go out of scope, are reset, moved from or
 * released, by reading the name's references and type from the process-wide table afterwards.
 */
#include "platform/mach/scoped_mach_port.h"

#include <utility>

#include "gtest/gtest.h"
#include "platform/mach/mach_port.h"
#include "platform/mach/testing/port_rights.h"

namespace {

using platform_testing::IsValidName;
using platform_testing::NewReceiveRight;
using platform_testing::PipeRight;
using platform_testing::Refs;

TEST(ScopedMachSendRightTest, ReleasesOneUserReference) {
  PipeRight pipe;
  // With a second reference added, the count runs 2, 1, 0: held drops one, moved the other, and
  // the pipe counts as released only at 0.
  ASSERT_EQ(KERN_SUCCESS, mach_port_mod_refs(mach_task_self(), pipe.name,
                                             MACH_PORT_RIGHT_SEND, 1));
  {
    ScopedMachSendRight held(pipe.name);
    EXPECT_EQ(2u, Refs(pipe.name, MACH_PORT_RIGHT_SEND));
  }
  EXPECT_EQ(1u, Refs(pipe.name, MACH_PORT_RIGHT_SEND));
  EXPECT_FALSE(pipe.Released());

  ScopedMachSendRight last(pipe.name);
  ScopedMachSendRight moved(std::move(last));
  EXPECT_FALSE(last.is_valid());
  moved.reset();
  EXPECT_TRUE(pipe.Released());
  EXPECT_FALSE(IsValidName(pipe.name));
}

TEST(ScopedMachSendRightTest, ReleaseKeepsTheReference) {
  PipeRight pipe;
  mach_port_t name = MACH_PORT_NULL;
  {
    ScopedMachSendRight held(pipe.name);
    // After release() the holder frees nothing, so the count stays 1 and the test must deallocate
    // the name itself.
    name = held.release();
  }
  EXPECT_EQ(1u, Refs(name, MACH_PORT_RIGHT_SEND));
  EXPECT_EQ(KERN_SUCCESS, mach_port_deallocate(mach_task_self(), name));
  EXPECT_TRUE(pipe.Released());
}

TEST(ScopedMachReceiveRightTest, DestroysTheReceiveRight) {
  const mach_port_t port = NewReceiveRight();
  // The send right joins the receive right's own name, which therefore outlives the receive right
  // and can still be queried.
  ASSERT_EQ(KERN_SUCCESS, mach_port_insert_right(mach_task_self(), port, port,
                                                 MACH_MSG_TYPE_MAKE_SEND));
  { ScopedMachReceiveRight held(port); }
  // The port died; the send right under the same name became a dead name.
  mach_port_type_t type = 0;
  ASSERT_EQ(KERN_SUCCESS, mach_port_type(mach_task_self(), port, &type));
  EXPECT_EQ(MACH_PORT_TYPE_DEAD_NAME, type);
  // The dead name keeps the send right's single reference, so one deallocate frees the name.
  EXPECT_EQ(KERN_SUCCESS, mach_port_deallocate(mach_task_self(), port));
  EXPECT_FALSE(IsValidName(port));
}

}  // namespace
