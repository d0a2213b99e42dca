/*
 * Checks the bootstrap calls against real sockets, locks and processes, mostly from the outside
 * through check-in, look-up and port rights. Most tests check in a service under a name made from
 * the process id, look it up, then destroy the port and watch for its socket to go. Where a second
 * process matters, a helper program is started, does one command and reports on its first output
 * line, which the test must read before it relies on the helper's state. Two tests look across
 * users and are skipped unless run as root. The tests share the namespace directory, so each uses
 * a service name of its own.
 */
#include "platform/mach/bootstrap.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "base/scoped_fd.h"
#include "base/testing/child_process.h"
#include "base/testing/wait_until.h"
#include "gtest/gtest.h"
#include "platform/mach/bootstrap_namespace.h"
#include "platform/mach/descriptor_passing.h"
#include "platform/mach/descriptor_rights.h"
#include "platform/mach/mach.h"
#include "platform/mach/testing/port_rights.h"
#include "platform/mach/testing/test_messages.h"

using base_testing::ChildProcess;
using base_testing::WaitUntil;

namespace {

// Bounds waits that should end far sooner, so that a hang shows up as a failed expectation instead
// of a stuck run.
constexpr mach_msg_timeout_t kLongTimeoutMs = 10000;

// The process id keeps runs that share a namespace apart: with process id 4321, the tag "own"
// gives "mach-test.4321.own".
std::string ServiceName(const std::string& tag) {
  return "mach-test." + std::to_string(getpid()) + "." + tag;
}

std::string OwnSocketPath(const std::string& service) {
  return platform_mach::ServiceSocketPath(
      platform_mach::BootstrapDirectory(geteuid()), service);
}

// Looks at the directory entry itself and does not follow a link. Any lstat failure counts as
// absent. A true result says only that the socket file is there, not that a process still answers
// on it.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

using platform_testing::Destroy;
using platform_testing::Refs;
using platform_testing::TypeOf;

// A mach_test_child running `command` for `service`, ready once it has
// printed its first line.
class MachChild {
 public:
  // Starts the helper at once with the command first, the service second and any further arguments
  // after them. Starting does not mean that the service is published yet; WaitUntilReady tells
  // that.
  MachChild(const std::string& command,
            const std::string& service,
            const std::vector<std::string>& more = {})
      : process_(MACH_TEST_CHILD_PATH, Arguments(command, service, more)) {}

  // The rest of the child's first line after "ready", or "failed..." when it
  // did not get ready.
  std::string WaitUntilReady() {
    std::string line;
    // The line comes back whole, so callers compare it with "ready" or parse it. A helper that
    // ends without printing yields a text that no caller accepts, and the failed assertion then
    // shows it.
    if (!process_.ReadLine(&line)) {
      return "failed: no answer";
    }
    return line;
  }
  ChildProcess& process() { return process_; }

  // Closes the child's standard input and waits for it to end.
  int Finish() { return process_.Finish(); }

 private:
  // Static because it runs while process_ is still being constructed, when no member can be used.
  static std::vector<std::string> Arguments(
      const std::string& command,
      const std::string& service,
      const std::vector<std::string>& more) {
    std::vector<std::string> arguments = {command, service};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
  }

  ChildProcess process_;
};

TEST(BootstrapTest, LookUpInTheCheckingInProcessGivesTheReceiveRightsName) {
  const std::string service = ServiceName("own");
  mach_port_t port = MACH_PORT_NULL;
  ASSERT_EQ(BOOTSTRAP_SUCCESS,
            bootstrap_check_in(bootstrap_port, service.c_str(), &port));
  // Check-in hands out the receive right alone; the send right counted below comes from the
  // look-up.
  EXPECT_EQ(MACH_PORT_TYPE_RECEIVE, TypeOf(port));
  EXPECT_TRUE(Exists(OwnSocketPath(service)));

  mach_port_t looked_up = MACH_PORT_NULL;
  ASSERT_EQ(BOOTSTRAP_SUCCESS,
            bootstrap_look_up(bootstrap_port, service.c_str(), &looked_up));
  // Within one task, the send and receive rights of a port share one name, so the look-up adds a
  // send right to the existing name instead of making a second one.
  EXPECT_EQ(port, looked_up);
  EXPECT_EQ(MACH_PORT_TYPE_SEND_RECEIVE, TypeOf(port));
  EXPECT_EQ(1u, Refs(port, MACH_PORT_RIGHT_SEND));
  Destroy(port);
}

TEST(BootstrapTest, SecondCheckInOfALiveNameIsRefused) {
  const std::string service = ServiceName("twice");
  mach_port_t port = MACH_PORT_NULL;
  ASSERT_EQ(BOOTSTRAP_SUCCESS,
            bootstrap_check_in(bootstrap_port, service.c_str(), &port));
  mach_port_t second = MACH_PORT_NULL;
  EXPECT_EQ(BOOTSTRAP_SERVICE_ACTIVE,
            bootstrap_check_in(bootstrap_port, service.c_str(), &second));
  // A refused check-in must leave the caller without a port that it would have to destroy.
  EXPECT_EQ(MACH_PORT_NULL, second);
  EXPECT_EQ(MACH_PORT_TYPE_RECEIVE, TypeOf(port));
  Destroy(port);
}

TEST(BootstrapTest, DestroyedServiceFreesItsName) {
  const std::string service = ServiceName("freed");
  mach_port_t port = MACH_PORT_NULL;
  ASSERT_EQ(BOOTSTRAP_SUCCESS,
            bootstrap_check_in(bootstrap_port, service.c_str(), &port));
  Destroy(port);
  // The name is free at once; the socket goes once the namespace's lock is
  // free, which here no other process takes.
  mach_port_t looked_up = MACH_PORT_NULL;
  // Asked without waiting: the name has to be free as soon as the destruction returns, even if the
  // socket file is still there.
  EXPECT_EQ(BOOTSTRAP_UNKNOWN_SERVICE,
            bootstrap_look_up(bootstrap_port, service.c_str(), &looked_up));
  EXPECT_TRUE(WaitUntil([&] { return !Exists(OwnSocketPath(service)); }));
  ASSERT_EQ(BOOTSTRAP_SUCCESS,
            bootstrap_check_in(bootstrap_port, service.c_str(), &port));
  Destroy(port);
}

TEST(BootstrapTest, ATestProcessHasANamespaceOfItsOwn) {
  const char* directory = getenv(platform_mach::kBootstrapDirectoryVariable);
  // Fatal, because the pointer is turned into a string below and must not be null. The test
  // therefore needs the variable to be set in its environment.
  ASSERT_TRUE(directory);
  EXPECT_EQ(directory, platform_mach::BootstrapDirectory(geteuid()));
  EXPECT_NE("/tmp/mach-bootstrap." + std::to_string(geteuid()), directory);
  const std::string service = ServiceName("private");
  mach_port_t port = MACH_PORT_NULL;
  ASSERT_EQ(BOOTSTRAP_SUCCESS,
            bootstrap_check_in(bootstrap_port, service.c_str(), &port));
  // A find result of 0 means that the path begins with the directory and a slash, so the socket
  // lies inside the private namespace.
  EXPECT_EQ(0u, OwnSocketPath(service).find(std::string(directory) + "/"));
  EXPECT_TRUE(Exists(OwnSocketPath(service)));
  Destroy(port);
}

TEST(BootstrapTest, DestroyWhileTheNamespaceIsLockedFreesTheNameAtOnce) {
  const std::string service = ServiceName("locked-out");
  mach_port_t port = MACH_PORT_NULL;
  ASSERT_EQ(BOOTSTRAP_SUCCESS,
            bootstrap_check_in(bootstrap_port, service.c_str(), &port));
  // The lock held as another process of this user would hold it: through an
  // open file description of its own.
  ScopedFd directory(open(platform_mach::BootstrapDirectory(geteuid()).c_str(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // flock locks belong to the open file description, so this one conflicts with the lock that the
  // withdrawal takes, even though both are in one process.
  ASSERT_EQ(0, flock(directory.get(), LOCK_EX));

  // The destruction runs on a thread of its own so that this one can time it; the flag is atomic
  // because both threads use it.
  std::atomic<bool> destroyed{false};
  std::thread destroyer([&] {
    Destroy(port);
    destroyed = true;
  });
  const bool prompt = WaitUntil([&] { return destroyed.load(); },
                                std::chrono::milliseconds(kLongTimeoutMs));
  EXPECT_TRUE(prompt) << "the destruction waited for the lock";
  // If the destruction does wait for the lock, it has to be released before the join, or the test
  // would hang instead of failing.
  if (!prompt) {
    flock(directory.get(), LOCK_UN);
  }
  destroyer.join();

  // The name is free although its socket could not be removed yet ...
  mach_port_t looked_up = MACH_PORT_NULL;
  // The look-up has to come back while the lock is still held, so it cannot depend on taking it.
  EXPECT_EQ(BOOTSTRAP_UNKNOWN_SERVICE,
            bootstrap_look_up(bootstrap_port, service.c_str(), &looked_up));
  // Certain only while this test holds the lock, since removing the socket needs it; checking
  // after the unlock would be a race.
  EXPECT_TRUE(Exists(OwnSocketPath(service)));
  // ... and it goes once the lock is free ...
  flock(directory.get(), LOCK_UN);
  EXPECT_TRUE(WaitUntil([&] { return !Exists(OwnSocketPath(service)); }));
  // ... when the name can be checked in again.
  ASSERT_EQ(BOOTSTRAP_SUCCESS,
            bootstrap_check_in(bootstrap_port, service.c_str(), &port));
  Destroy(port);
  EXPECT_TRUE(WaitUntil([&] { return !Exists(OwnSocketPath(service)); }));
}

TEST(BootstrapTest, RefusesBadArguments) {
  mach_port_t port;
  // The shortest name that is too long: BOOTSTRAP_MAX_NAME_LEN characters leave no room for the
  // terminating null within that length.
  const std::string too_long(BOOTSTRAP_MAX_NAME_LEN, 'x');
  for (const char* name :
       {static_cast<const char*>(nullptr), "", too_long.c_str()}) {
    // strlen must not see the null name, so that case is traced as 0, the same as the empty name.
    SCOPED_TRACE(name ? strlen(name) : 0);
    EXPECT_EQ(KERN_INVALID_ARGUMENT,
              bootstrap_check_in(bootstrap_port, name, &port));
    EXPECT_EQ(KERN_INVALID_ARGUMENT,
              bootstrap_look_up(bootstrap_port, name, &port));
  }
  const std::string service = ServiceName("bad-port");
  EXPECT_EQ(MACH_SEND_INVALID_DEST,
            bootstrap_check_in(mach_task_self(), service.c_str(), &port));
  EXPECT_EQ(MACH_SEND_INVALID_DEST,
            bootstrap_look_up(MACH_PORT_NULL, service.c_str(), &port));
  // The refused calls must not have used up or changed the task's right to the bootstrap port.
  EXPECT_EQ(MACH_PORT_TYPE_SEND, TypeOf(bootstrap_port));
}

TEST(BootstrapTest, AnyServiceNameIsOneFileOfTheNamespace) {
  const std::string directory = "/ns";
  struct Case {
    std::string service;
    std::string path;
  };
  // In "../escape" only the leading dot is escaped, to %2E; the second stays, and the slash
  // becomes %2F, so the name cannot climb out of the directory. The percent sign is itself
  // escaped, to %25, so a name that already contains "%2F" does not collide with one that contains
  // a slash.
  const Case cases[] = {
      {"org.example.Service-1_a", "/ns/org.example.Service-1_a"},
      {"../escape", "/ns/%2E.%2Fescape"},
      {"a/b c%", "/ns/a%2Fb%20c%25"},
      {".hidden", "/ns/%2Ehidden"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.service);
    EXPECT_EQ(c.path, platform_mach::ServiceSocketPath(directory, c.service));
  }
  // A name too long for a socket address becomes a hash; two such names
  // stay apart.
  const std::string long_a(120, 'a');
  // Differs from long_a in the last character only, so cutting both names to fit would give the
  // same path.
  const std::string long_b = std::string(119, 'a') + "b";
  std::string path_a = platform_mach::ServiceSocketPath(directory, long_a);
  // An escaped name never contains '=', which would appear as %3D, so a hashed name cannot be
  // mistaken for a plain one.
  EXPECT_EQ(0u, path_a.find("/ns/="));
  // Strictly less, to leave room for the terminating null in the socket address.
  EXPECT_LT(path_a.size(), sizeof(sockaddr_un::sun_path));
  EXPECT_NE(path_a, platform_mach::ServiceSocketPath(directory, long_b));

  // Such a name works end to end.
  const std::string service = ServiceName(std::string(110, 'L'));
  mach_port_t port = MACH_PORT_NULL;
  ASSERT_EQ(BOOTSTRAP_SUCCESS,
            bootstrap_check_in(bootstrap_port, service.c_str(), &port));
  mach_port_t looked_up = MACH_PORT_NULL;
  EXPECT_EQ(BOOTSTRAP_SUCCESS,
            bootstrap_look_up(bootstrap_port, service.c_str(), &looked_up));
  EXPECT_EQ(port, looked_up);
  Destroy(port);
}

TEST(BootstrapTest, LiveNameOfAnotherProcessIsRefused) {
  const std::string service = ServiceName("held");
  MachChild child("hold", service);
  ASSERT_EQ("ready", child.WaitUntilReady());

  mach_port_t port = MACH_PORT_NULL;
  EXPECT_EQ(BOOTSTRAP_SERVICE_ACTIVE,
            bootstrap_check_in(bootstrap_port, service.c_str(), &port));
  // The other process's service is there to look up: a plain send right.
  ASSERT_EQ(BOOTSTRAP_SUCCESS,
            bootstrap_look_up(bootstrap_port, service.c_str(), &port));
  // The receive right stays in the helper, so unlike a look-up in the owning process this gives a
  // send right alone.
  EXPECT_EQ(MACH_PORT_TYPE_SEND, TypeOf(port));

  EXPECT_EQ(0, child.Finish());
  // No waiting is needed here: Finish returns after the helper has ended, and a process that ends
  // normally first waits a little for its sockets to be removed.
  EXPECT_FALSE(Exists(OwnSocketPath(service)));
}

TEST(BootstrapTest, NameOfAnEndedProcessIsTakenOver) {
  const std::string service = ServiceName("stale");
  MachChild child("check-in-and-die", service);
  ASSERT_EQ("ready", child.WaitUntilReady());
  int status = -1;
  ASSERT_TRUE(child.process().Wait(&status));
  // Precondition of the test: the helper ended without removing its socket, so a stale file
  // occupies the name. Were it gone, the check-in below would prove nothing about taking over.
  ASSERT_TRUE(Exists(OwnSocketPath(service)));

  mach_port_t port = MACH_PORT_NULL;
  // The socket file exists but nobody answers on it, which must look the same as a service that
  // was never published.
  EXPECT_EQ(BOOTSTRAP_UNKNOWN_SERVICE,
            bootstrap_look_up(bootstrap_port, service.c_str(), &port));
  ASSERT_EQ(BOOTSTRAP_SUCCESS,
            bootstrap_check_in(bootstrap_port, service.c_str(), &port));
  Destroy(port);
  EXPECT_TRUE(WaitUntil([&] { return !Exists(OwnSocketPath(service)); }));
}

TEST(BootstrapTest, SendToThePortOfAnEndedProcessFindsItDead) {
  const std::string service = ServiceName("gone");
  MachChild child("hold", service);
  ASSERT_EQ("ready", child.WaitUntilReady());
  mach_port_t port = MACH_PORT_NULL;
  ASSERT_EQ(BOOTSTRAP_SUCCESS,
            bootstrap_look_up(bootstrap_port, service.c_str(), &port));
  EXPECT_EQ(0, child.Finish());

  mach_msg_header_t message = {};
  message.msgh_bits = MACH_MSGH_BITS(MACH_MSG_TYPE_COPY_SEND, 0);
  message.msgh_size = sizeof(message);
  message.msgh_remote_port = port;
  // The failed send is also what is expected to turn the name into a dead name: the one send
  // reference held becomes one dead-name reference under the same name.
  EXPECT_EQ(MACH_SEND_INVALID_DEST,
            mach_msg(&message, MACH_SEND_MSG, sizeof(message), 0,
                     MACH_PORT_NULL, MACH_MSG_TIMEOUT_NONE, MACH_PORT_NULL));
  EXPECT_EQ(MACH_PORT_TYPE_DEAD_NAME, TypeOf(port));
  EXPECT_EQ(1u, Refs(port, MACH_PORT_RIGHT_DEAD_NAME));
}

TEST(BootstrapTest, RightsTravelBetweenProcessesUnderTheReceiversNames) {
  const std::string service = ServiceName("serve");
  MachChild child("serve", service);
  ASSERT_EQ("ready", child.WaitUntilReady());
  mach_port_t server = MACH_PORT_NULL;
  ASSERT_EQ(BOOTSTRAP_SUCCESS,
            bootstrap_look_up(bootstrap_port, service.c_str(), &server));

  ScopedFd object(memfd_create("bootstrap_unittest", MFD_CLOEXEC));
  // Wraps the descriptor in a send right with one reference, which counts towards the total of
  // three checked at the end.
  mach_port_name_t shared = platform_mach_insert_send_right(object.get());
  platform_testing::PipeRight pipe;
  // Kept apart because the send below moves this right away, after which the name no longer stands
  // for it here.
  const mach_port_name_t moved = pipe.name;
  mach_port_t reply_port = MACH_PORT_NULL;
  ASSERT_EQ(KERN_SUCCESS,
            mach_port_allocate(mach_task_self(), MACH_PORT_RIGHT_RECEIVE,
                               &reply_port));

  platform_testing::Request request = {};
  constexpr uint32_t kSent = 3;
  // Counts just the three descriptors in use, not the whole Request, and the helper must report
  // this same size back.
  const mach_msg_size_t size =
      sizeof(mach_msg_base_t) + kSent * sizeof(mach_msg_port_descriptor_t);
  // Copying the send right keeps the server's name usable for the exit message later. The
  // send-once right for the answer is made from the receive right of reply_port.
  request.header.msgh_bits =
      MACH_MSGH_BITS(MACH_MSG_TYPE_COPY_SEND, MACH_MSG_TYPE_MAKE_SEND_ONCE) |
      MACH_MSGH_BITS_COMPLEX;
  request.header.msgh_remote_port = server;
  request.header.msgh_local_port = reply_port;
  request.header.msgh_id = platform_testing::kDescribeId;
  request.body.msgh_descriptor_count = kSent;
  // The shared right goes twice to show that references add up under one name; the moved one goes
  // once to show that it leaves this process.
  const mach_port_name_t names[kSent] = {shared, shared, moved};
  const mach_msg_type_name_t dispositions[kSent] = {MACH_MSG_TYPE_COPY_SEND,
                                                    MACH_MSG_TYPE_COPY_SEND,
                                                    MACH_MSG_TYPE_MOVE_SEND};
  for (uint32_t i = 0; i < kSent; ++i) {
    request.descriptors[i].name = names[i];
    request.descriptors[i].disposition = dispositions[i];
    request.descriptors[i].type = MACH_MSG_PORT_DESCRIPTOR;
  }
  ASSERT_EQ(MACH_MSG_SUCCESS,
            mach_msg(&request.header, MACH_SEND_MSG, size, 0, MACH_PORT_NULL,
                     MACH_MSG_TIMEOUT_NONE, MACH_PORT_NULL));

  // The receive size has to cover the trailer that is put behind the message, so a bare Report
  // would be too small.
  struct {
    platform_testing::Report report;
    mach_msg_trailer_t trailer;
  } received = {};
  ASSERT_EQ(
      MACH_MSG_SUCCESS,
      mach_msg(&received.report.header, MACH_RCV_MSG | MACH_RCV_TIMEOUT, 0,
               sizeof(received), reply_port, kLongTimeoutMs, MACH_PORT_NULL));
  const platform_testing::Report& report = received.report;
  ASSERT_EQ(platform_testing::kReportId, report.header.msgh_id);

  // What the other process saw.
  EXPECT_EQ(
      MACH_MSGH_BITS(MACH_MSG_TYPE_PORT_SEND_ONCE, MACH_MSG_TYPE_PORT_SEND) |
          MACH_MSGH_BITS_COMPLEX,
      report.received_bits);
  EXPECT_EQ(size, report.received_size);
  EXPECT_EQ(1u, report.local_port_is_service);
  EXPECT_EQ(MACH_MSG_TRAILER_FORMAT_0, report.trailer.msgh_trailer_type);
  EXPECT_EQ(8u, report.trailer.msgh_trailer_size);
  // Two descriptors for one object arrive under one name with two references; the pipe's right
  // gets another name with one.
  EXPECT_EQ(report.arrived[0].name, report.arrived[1].name);
  EXPECT_NE(report.arrived[0].name, report.arrived[2].name);
  EXPECT_EQ(MACH_PORT_TYPE_SEND, report.arrived[0].type);
  EXPECT_EQ(2u, report.arrived[0].send_refs);
  EXPECT_EQ(MACH_PORT_TYPE_SEND, report.arrived[2].type);
  EXPECT_EQ(1u, report.arrived[2].send_refs);
  for (uint32_t i = 0; i < kSent; ++i) {
    EXPECT_EQ(MACH_MSG_TYPE_PORT_SEND, report.arrived[i].disposition) << i;
  }

  // The rights came back: the shared object under its name here, the moved
  // one, which had left, under a new name.
  EXPECT_EQ(report.header.msgh_local_port, reply_port);
  EXPECT_EQ(shared, report.returned[0].name);
  EXPECT_EQ(shared, report.returned[1].name);
  // One reference from the insertion plus one for each of the two returned descriptors; the copies
  // sent away took none of ours.
  EXPECT_EQ(3u, Refs(shared, MACH_PORT_RIGHT_SEND));
  const mach_port_name_t returned = report.returned[2].name;
  ASSERT_TRUE(MACH_PORT_VALID(returned));
  EXPECT_EQ(MACH_PORT_TYPE_SEND, TypeOf(returned));
  // Three rights were sent, so the fourth slot of the answer stays empty.
  EXPECT_EQ(MACH_PORT_NULL, report.returned[3].name);

  // The other process keeps no copy of the pipe: releasing ours closes it
  // (the sender's descriptor closes just after its send returns).
  EXPECT_EQ(KERN_SUCCESS, mach_port_deallocate(mach_task_self(), returned));
  EXPECT_TRUE(pipe.Released(kLongTimeoutMs));

  mach_msg_header_t exit_message = {};
  exit_message.msgh_bits = MACH_MSGH_BITS(MACH_MSG_TYPE_COPY_SEND, 0);
  exit_message.msgh_size = sizeof(exit_message);
  exit_message.msgh_remote_port = server;
  exit_message.msgh_id = platform_testing::kExitId;
  ASSERT_EQ(MACH_MSG_SUCCESS,
            mach_msg(&exit_message, MACH_SEND_MSG, sizeof(exit_message), 0,
                     MACH_PORT_NULL, MACH_MSG_TIMEOUT_NONE, MACH_PORT_NULL));
  EXPECT_EQ(0, child.Finish());
}

// Results that mach_test_child's other-user-look-up prints.
struct OtherUserAttempt {
  // The -1 defaults are neither a bootstrap result nor an errno value, so a field that was not
  // filled in cannot pass for a real answer.
  int look_up = -1;
  int direct = -1;
  int connect_errno = -1;
};

TEST(BootstrapTest, ProcessOfAnotherUserCannotLookUpOrReachAService) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root to start a process of another user";
  }
  const std::string service = ServiceName("private");
  mach_port_t port = MACH_PORT_NULL;
  ASSERT_EQ(BOOTSTRAP_SUCCESS,
            bootstrap_check_in(bootstrap_port, service.c_str(), &port));

  // The helper gets our directory by name, since under its own user it would work out a different
  // one; that lets it try this namespace directly as well.
  MachChild child("other-user-look-up", service,
                  {platform_mach::BootstrapDirectory(geteuid())});
  std::string line = child.WaitUntilReady();
  OtherUserAttempt attempt;
  // This helper prints its results in place of "ready", and sscanf returns 3 only if all of them
  // were read.
  ASSERT_EQ(3,
            sscanf(line.c_str(), "look_up=%d direct=%d connect_errno=%d",
                   &attempt.look_up, &attempt.direct, &attempt.connect_errno))
      << line;
  // Its own namespace has no such service, ours is not its to enter, and the
  // socket cannot even be connected to.
  EXPECT_EQ(BOOTSTRAP_UNKNOWN_SERVICE, attempt.look_up);
  EXPECT_EQ(BOOTSTRAP_NOT_PRIVILEGED, attempt.direct);
  // Mode 0700 denies the other user passage through the directory, so connect fails on the path
  // before the service sees anything.
  EXPECT_EQ(EACCES, attempt.connect_errno);
  EXPECT_EQ(0, child.Finish());
  Destroy(port);
}

TEST(BootstrapTest, ServiceGivesNoRightToAProcessOfAnotherUser) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root to start a process of another user";
  }
  const std::string service = ServiceName("nobodys");
  MachChild child("other-user-serve", service);
  std::string line = child.WaitUntilReady();
  // The line must start with "ready " and then name the helper's directory: "ready /tmp/ns" leaves
  // "/tmp/ns".
  ASSERT_EQ(0u, line.find("ready ")) << line;
  const std::string directory = line.substr(strlen("ready "));

  // Root may enter the other user's directory, but neither the look-up nor a
  // connection made by hand gets a right.
  ScopedFd send_end;
  // Refused on the looking side, because neither the directory nor the answering process belongs
  // to our user.
  EXPECT_EQ(BOOTSTRAP_NOT_PRIVILEGED,
            platform_mach::LookUpService(directory, service, &send_end));
  // Connecting by hand skips the looker's own checks, so what remains under test is the service's
  // check of its peer.
  ScopedFd connection(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
  struct sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::string path = platform_mach::ServiceSocketPath(directory, service);
  // The address was zeroed and its last byte is left alone, so the path is always terminated.
  strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  ASSERT_EQ(
      0, connect(connection.get(), reinterpret_cast<struct sockaddr*>(&address),
                 sizeof(address)))
      << strerror(errno);
  struct pollfd poll_fd = {connection.get(), POLLIN, 0};
  // A closed connection also counts as readable, so 1 means that the service reacted, while 0
  // would mean that it left the peer waiting. It also keeps the read below from blocking.
  ASSERT_EQ(1, poll(&poll_fd, 1, 10000));
  char byte;
  ScopedFd right;
  // Zero bytes mean that the service closed the connection without an answer, so no descriptor can
  // have come along either.
  EXPECT_EQ(0, platform_mach::ReceiveWithDescriptor(connection.get(), &byte, 1,
                                                    0, &right));
  EXPECT_FALSE(right.is_valid());

  EXPECT_EQ(0, child.Finish());
}

}  // namespace
