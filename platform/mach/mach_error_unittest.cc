/*
 * Checks the texts for return codes with two tables of code and expected text, one for
 * mach_error_string and one for bootstrap_strerror. The strings are compared by content, and each
 * row is traced by its code so that a failure names the row.
 */
#include "platform/mach/mach_error.h"

#include "gtest/gtest.h"
#include "platform/mach/bootstrap.h"
#include "platform/mach/message.h"

namespace {

TEST(MachErrorTest, MachErrorStringGivesThePlatformsTexts) {
  struct Case {
    mach_error_t code;
    const char* text;
  };
  // The rows with symbolic names sample the kernel, send and receive tables. The numeric rows
  // reach the edges: 1102 is past the end of the kernel table, 0x10003fff is the highest code of
  // the send subsystem and past its table, 0x1000c000 has an unknown IPC subsystem, and -1 has an
  // unknown system.
  const Case cases[] = {
      {KERN_SUCCESS, "(os/kern) successful"},
      {KERN_INVALID_ARGUMENT, "(os/kern) invalid argument"},
      {KERN_INVALID_NAME, "(os/kern) invalid name"},
      {KERN_INVALID_RIGHT, "(os/kern) invalid right"},
      {KERN_INVALID_VALUE, "(os/kern) invalid value"},
      {KERN_UREFS_OVERFLOW, "(os/kern) urefs overflow"},
      {KERN_NOT_SUPPORTED, "(os/kern) service not supported"},
      {KERN_OPERATION_TIMED_OUT, "(os/kern) operation timed out"},
      {MACH_SEND_INVALID_DEST, "(ipc/send) invalid destination port"},
      {MACH_SEND_TIMED_OUT, "(ipc/send) timed out"},
      {MACH_SEND_INVALID_HEADER, "(ipc/send) invalid msg-header"},
      {MACH_SEND_INVALID_RIGHT, "(ipc/send) invalid port right"},
      {MACH_SEND_MSG_TOO_SMALL, "(ipc/send) msg too small"},
      {MACH_RCV_INVALID_NAME, "(ipc/rcv) invalid name"},
      {MACH_RCV_TIMED_OUT, "(ipc/rcv) timed out"},
      {MACH_RCV_TOO_LARGE, "(ipc/rcv) msg too large"},
      {MACH_RCV_PORT_DIED, "(ipc/rcv) port died"},
      {0x10008000, "(ipc/mig) client type check failure"},
      {1102, "unknown error code"},
      {0x10003fff, "unknown error code"},
      {0x1000c000, "(ipc/?) unknown subsystem error"},
      {0x00010000, "(operating system/?) unknown subsystem error"},
      {-1, "unknown error code"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_STREQ(c.text, mach_error_string(c.code));
  }
}

TEST(MachErrorTest, BootstrapStrerrorGivesThePlatformsTexts) {
  struct Case {
    kern_return_t code;
    const char* text;
  };
  // Two different codes, BOOTSTRAP_NAME_IN_USE and BOOTSTRAP_SERVICE_ACTIVE, share one text. The
  // last row is a Mach send code and expects the same text that mach_error_string gives for it.
  const Case cases[] = {
      {BOOTSTRAP_SUCCESS, "Success"},
      {BOOTSTRAP_NOT_PRIVILEGED, "Permission denied"},
      {BOOTSTRAP_NAME_IN_USE, "Service name already exists"},
      {BOOTSTRAP_UNKNOWN_SERVICE, "Unknown service name"},
      {BOOTSTRAP_SERVICE_ACTIVE, "Service name already exists"},
      {BOOTSTRAP_BAD_COUNT, "Too many lookups were requested in one request"},
      {BOOTSTRAP_NO_MEMORY, "Out of memory"},
      {BOOTSTRAP_NO_CHILDREN, "Subset not found"},
      {MACH_SEND_INVALID_DEST, "(ipc/send) invalid destination port"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_STREQ(c.text, bootstrap_strerror(c.code));
  }
}

}  // namespace
