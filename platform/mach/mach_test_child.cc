// The other process of the Mach tests. Usage: mach_test_child <command>
// <service> [directory]. Commands:
//   serve: checks `service` in, prints "ready", and answers each message of
//     id kDescribeId on its reply port with a report of what arrived (see
//     mach_test_messages.h), returning the descriptors' rights with it;
//     message kExitId ends it.
//   hold: checks `service` in, prints "ready" and keeps it until its
//     standard input closes.
//   check-in-and-die: checks `service` in, prints "ready" and ends at once,
//     leaving the service's socket behind.
//   other-user-look-up: becomes user nobody and tries to reach `service` of
//     the namespace `directory`; prints "look_up=<result> direct=<result>
//     connect_errno=<errno>".
//   other-user-serve: becomes user nobody, checks `service` in, prints
//     "ready <namespace directory>" and keeps it until its standard input
//     closes.
// Each prints "failed: <what>" and exits with status 1 when a step fails.

#include <errno.h>
#include <grp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>

#include "base/scoped_fd.h"
#include "platform/mach/bootstrap_namespace.h"
#include "platform/mach/mach.h"
#include "platform/mach/testing/test_messages.h"

namespace {

constexpr uid_t kNobody = 65534;

int Fail(const char* what, kern_return_t result) {
  printf("failed: %s: %s\n", what, mach_error_string(result));
  fflush(stdout);
  return 1;
}

void WaitForStdinToClose() {
  char buffer[64];
  while (read(0, buffer, sizeof(buffer)) > 0) {
  }
}

bool BecomeNobody() {
  // A namespace that the parent's environment names is the parent's user's;
  // the other user has its own.
  unsetenv(platform_mach::kBootstrapDirectoryVariable);
  return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 &&
         setuid(kNobody) == 0;
}

// Answers kDescribeId messages until kExitId.
int Serve(mach_port_t service) {
  alignas(8) uint8_t buffer[4096];
  for (;;) {
    auto* request = reinterpret_cast<mach_msg_header_t*>(buffer);
    memset(buffer, 0, sizeof(buffer));
    kern_return_t result =
        mach_msg(request, MACH_RCV_MSG, 0, sizeof(buffer), service,
                 MACH_MSG_TIMEOUT_NONE, MACH_PORT_NULL);
    if (result != MACH_MSG_SUCCESS) {
      return Fail("receive", result);
    }
    if (request->msgh_id == platform_testing::kExitId) {
      return 0;
    }
    if (request->msgh_id != platform_testing::kDescribeId) {
      continue;
    }
    platform_testing::Report report = {};
    report.header.msgh_bits =
        MACH_MSGH_BITS_SET(MACH_MSGH_BITS_REMOTE(request->msgh_bits), 0, 0,
                           MACH_MSGH_BITS_COMPLEX);
    report.header.msgh_size = sizeof(report);
    report.header.msgh_remote_port = request->msgh_remote_port;
    report.header.msgh_id = platform_testing::kReportId;
    report.received_bits = request->msgh_bits;
    report.received_size = request->msgh_size;
    report.local_port_is_service = request->msgh_local_port == service;
    memcpy(&report.trailer, buffer + request->msgh_size,
           sizeof(report.trailer));
    uint32_t count = 0;
    if (request->msgh_bits & MACH_MSGH_BITS_COMPLEX) {
      memcpy(&count, buffer + sizeof(mach_msg_header_t), sizeof(count));
    }
    report.body.msgh_descriptor_count =
        count < platform_testing::kMaxDescriptors
            ? count
            : platform_testing::kMaxDescriptors;
    for (uint32_t i = 0; i < report.body.msgh_descriptor_count; ++i) {
      mach_msg_port_descriptor_t descriptor;
      memcpy(&descriptor,
             buffer + sizeof(mach_msg_base_t) + i * sizeof(descriptor),
             sizeof(descriptor));
      platform_testing::ArrivedRight& arrived = report.arrived[i];
      arrived.name = descriptor.name;
      arrived.disposition = descriptor.disposition;
      mach_port_type(mach_task_self(), descriptor.name, &arrived.type);
      mach_port_get_refs(mach_task_self(), descriptor.name,
                         MACH_PORT_RIGHT_SEND, &arrived.send_refs);
      // Each right goes back the way it came.
      report.returned[i] = descriptor;
    }
    // Unused descriptor slots carry no right.
    for (uint32_t i = report.body.msgh_descriptor_count;
         i < platform_testing::kMaxDescriptors; ++i) {
      report.returned[i].type = MACH_MSG_PORT_DESCRIPTOR;
      report.returned[i].disposition = MACH_MSG_TYPE_COPY_SEND;
    }
    report.body.msgh_descriptor_count = platform_testing::kMaxDescriptors;
    result = mach_msg(&report.header, MACH_SEND_MSG, sizeof(report), 0,
                      MACH_PORT_NULL, MACH_MSG_TIMEOUT_NONE, MACH_PORT_NULL);
    if (result != MACH_MSG_SUCCESS) {
      return Fail("reply", result);
    }
  }
}

int LookUpAsOtherUser(const char* service, const char* directory) {
  if (!BecomeNobody()) {
    printf("failed: setuid: %s\n", strerror(errno));
    return 1;
  }
  mach_port_t port = MACH_PORT_NULL;
  kern_return_t look_up = bootstrap_look_up(bootstrap_port, service, &port);
  ScopedFd send_end;
  kern_return_t direct =
      platform_mach::LookUpService(directory, service, &send_end);
  // Past the library: connect to the service's socket by hand.
  int connect_errno = 0;
  ScopedFd probe(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
  struct sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::string path = platform_mach::ServiceSocketPath(directory, service);
  strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  if (connect(probe.get(), reinterpret_cast<struct sockaddr*>(&address),
              sizeof(address)) != 0) {
    connect_errno = errno;
  }
  printf("look_up=%d direct=%d connect_errno=%d\n", look_up, direct,
         connect_errno);
  fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s <command> <service> [directory]\n", argv[0]);
    return 2;
  }
  const std::string command = argv[1];
  const char* service = argv[2];
  if (command == "other-user-look-up" && argc == 4) {
    return LookUpAsOtherUser(service, argv[3]);
  }
  const bool other_user = command == "other-user-serve";
  if (other_user && !BecomeNobody()) {
    printf("failed: setuid: %s\n", strerror(errno));
    return 1;
  }
  mach_port_t port = MACH_PORT_NULL;
  kern_return_t result = bootstrap_check_in(bootstrap_port, service, &port);
  if (result != BOOTSTRAP_SUCCESS) {
    printf("failed: check in: %s\n", bootstrap_strerror(result));
    return 1;
  }
  if (other_user) {
    printf("ready %s\n", platform_mach::BootstrapDirectory(geteuid()).c_str());
  } else {
    printf("ready\n");
  }
  fflush(stdout);
  if (command == "check-in-and-die") {
    _exit(0);
  }
  if (command == "serve") {
    result = Serve(port);
  } else {
    WaitForStdinToClose();
  }
  mach_port_mod_refs(mach_task_self(), port, MACH_PORT_RIGHT_RECEIVE, -1);
  if (other_user) {
    rmdir(platform_mach::BootstrapDirectory(geteuid()).c_str());
  }
  return result;
}
