// The IOSurface port service in this process, driven by io_surface_peer
// processes as the engine would drive it.

#include "native/io_surface_service/io_surface_service.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/scoped_fd.h"
#include "base/testing/child_process.h"
#include "base/testing/scoped_stderr_capture.h"
#include "base/testing/thread_state.h"
#include "base/testing/wait_until.h"
#include "gtest/gtest.h"
#include "native/io_surface_service/io_surface_port_message.h"
#include "native/io_surface_service/io_surface_service_testing.h"
#include "native/io_surface_service/peer/io_surface_peer_client.h"
#include "native/io_surface_service/reported_rights.h"
#include "native/toolkit.h"
#include "native/views/testing/views_test.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/foundation/cf_base.h"
#include "platform/foundation/scoped_typeref.h"
#include "platform/io_surface/io_surface.h"
#include "platform/mach/bootstrap.h"
#include "platform/mach/descriptor_rights.h"
#include "platform/mach/mach_port.h"
#include "platform/mach/scoped_mach_port.h"
#include "platform/mach/testing/port_rights.h"
#include "platform/quartz_core/ca_layer.h"
#include "platform/testing/mach_ports.h"
#include "platform/testing/main_thread.h"

using base_testing::ChildProcess;
using base_testing::ThreadIds;
using base_testing::ThreadSleepsInSyscall;
using base_testing::WaitUntil;
using native_testing::ViewsTest;

namespace {

using platform_testing::MachPortNameCount;
using platform_testing::MachReceivesInProgress;
using platform_testing::MainThreadRef;
using platform_testing::SendRightReferences;

std::string UniqueServiceName(const std::string& tag) {
  return "io-surface-service-test." + std::to_string(getpid()) + "." + tag;
}

// The reply to message 1 as an io_surface_peer printed it.
struct Reply {
  mach_port_name_t name = MACH_PORT_NULL;
  std::vector<uint8_t> bytes;

  uint32_t Word(size_t offset) const {
    uint32_t word = 0;
    if (offset + sizeof(word) <= bytes.size()) {
      memcpy(&word, bytes.data() + offset, sizeof(word));
    }
    return word;
  }
};

// Parses "name <name> reply <hex>"; false for any other answer.
bool ParseReply(const std::string& answer, Reply* reply) {
  std::istringstream words(answer);
  std::string name_word, reply_word, hex;
  words >> name_word >> reply->name >> reply_word >> hex;
  if (name_word != "name" || reply_word != "reply" ||
      hex.size() != 2 * sizeof(IoSurfacePortMessage)) {
    return false;
  }
  for (size_t i = 0; i < hex.size(); i += 2) {
    reply->bytes.push_back(
        static_cast<uint8_t>(strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
  }
  return true;
}

// An io_surface_peer process for one service, driven line by line.
class Peer {
 public:
  explicit Peer(const std::string& service)
      : process_(IO_SURFACE_PEER_PATH, {service}) {}

  // The peer's answer to `command`. A peer whose look-up failed prints why
  // and ends without reading its input, so the write may fail while the
  // answer is already waiting to be read.
  std::string Ask(const std::string& command) {
    process_.Write(command + "\n");
    std::string answer;
    return process_.ReadLine(&answer) ? answer : "no answer";
  }

  // Message 1 for surface `index`; the reply, checked to be one.
  Reply Register(int index) {
    Reply reply;
    std::string answer = Ask("register " + std::to_string(index));
    EXPECT_TRUE(ParseReply(answer, &reply)) << answer;
    return reply;
  }

  // Ends the peer; its exit status.
  int Finish() { return process_.Finish(); }

 private:
  ChildProcess process_;
};

int CountLines(const std::string& text, const std::string& prefix) {
  int count = 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    count += line.rfind(prefix, 0) == 0;
  }
  return count;
}

// The service registered under `name`, or null.
IoSurfaceService* RegisteredService(const std::string& name) {
  RecursiveMutexLock lock(g_io_surface_services_lock->get());
  auto entry = g_io_surface_services->find(name);
  return entry == g_io_surface_services->end() ? nullptr : entry->second.get();
}

size_t RegisteredServiceCount() {
  RecursiveMutexLock lock(g_io_surface_services_lock->get());
  return g_io_surface_services->size();
}

// Whether `name` is free in this user's bootstrap namespace: a check-in
// succeeds (and is undone).
bool NameIsFree(const std::string& name) {
  mach_port_t port = MACH_PORT_NULL;
  if (bootstrap_check_in(bootstrap_port, name.c_str(), &port) !=
      BOOTSTRAP_SUCCESS) {
    return false;
  }
  ScopedMachReceiveRight checked_in(port);
  return true;
}

class IoSurfaceServiceTest : public testing::Test {
 protected:
  IoSurfaceServiceTest() : name_(UniqueServiceName("service")) {}
  ~IoSurfaceServiceTest() override {
    delete_io_surface_service(name_.c_str());
    FailIoSurfaceServiceThreadStartsForTesting(false);
  }

  // Everything the service wrote to standard error so far.
  std::string Errors() const { return stderr_.Read(); }

  // Creates the service and a peer of it with `surfaces` 2 x 2 surfaces,
  // numbered from 0.
  std::unique_ptr<Peer> StartServiceAndPeer(int surfaces) {
    create_io_surface_service(name_.c_str());
    auto peer = std::make_unique<Peer>(name_);
    for (int i = 0; i < surfaces; ++i) {
      EXPECT_EQ("surface " + std::to_string(i),
                peer->Ask("surface 2 2 " + std::to_string(i + 1)));
    }
    return peer;
  }

  // Captures this process's standard error before any service exists.
  base_testing::ScopedStderrCapture stderr_;
  const std::string name_;
};

TEST_F(IoSurfaceServiceTest, Message1IsAnsweredWithTheRightsNameHere) {
  create_io_surface_service(name_.c_str());
  Peer peer(name_);
  ASSERT_EQ("surface 0", peer.Ask("surface 4 2 ff102030"));
  Reply reply = peer.Register(0);

  // The request's size and id, no descriptor, the descriptor's name cleared.
  EXPECT_EQ(sizeof(IoSurfacePortMessage), reply.Word(4));
  EXPECT_EQ(static_cast<uint32_t>(kIoSurfaceRegisterPortId), reply.Word(20));
  EXPECT_EQ(0u, reply.Word(24));
  EXPECT_EQ(0u, reply.Word(28));
  // The service sent msgh_local_port 0: the reply came without a reply port.
  EXPECT_EQ(0u, MACH_MSGH_BITS_REMOTE(reply.Word(0)));
  EXPECT_EQ(MACH_PORT_NULL, reply.Word(8));
  // Bytes 32 to 39 as the peer sent them: pad1, pad2, disposition, type.
  EXPECT_EQ(kPeerDescriptorPad1, reply.Word(32));
  EXPECT_EQ(kPeerDescriptorPad2, reply.bytes[36] | (reply.bytes[37] << 8));
  EXPECT_EQ(MACH_MSG_TYPE_MOVE_SEND, reply.bytes[38]);
  EXPECT_EQ(MACH_MSG_PORT_DESCRIPTOR, reply.bytes[39]);
  EXPECT_EQ(reply.name, reply.Word(40));

  // The name is valid here and names the peer's surface.
  EXPECT_EQ(1u, SendRightReferences(reply.name));
  IOSurfaceRef surface = IOSurfaceLookupFromMachPort(reply.name);
  ASSERT_TRUE(surface);
  EXPECT_EQ(4u, IOSurfaceGetWidth(surface));
  EXPECT_EQ(2u, IOSurfaceGetHeight(surface));
  uint32_t pixel;
  memcpy(&pixel, IOSurfaceGetBaseAddress(surface), sizeof(pixel));
  EXPECT_EQ(0xff102030u, pixel);
  CFRelease(surface);
  EXPECT_EQ(1u, SendRightReferences(reply.name));

  EXPECT_EQ(0, peer.Finish());
  EXPECT_EQ("", Errors());
}

TEST_F(IoSurfaceServiceTest, Message2ReleasesOneReferenceAndIsNotAnswered) {
  std::unique_ptr<Peer> started = StartServiceAndPeer(2);
  Peer& peer = *started;
  // One surface sent twice arrives under one name.
  const mach_port_name_t name = peer.Register(0).name;
  ASSERT_EQ(name, peer.Register(0).name);
  ASSERT_EQ(2u, SendRightReferences(name));

  // Message 2 carries a reply port; a reply to it would come before the
  // next one and make Register fail.
  const std::string release = "release " + std::to_string(name);
  ASSERT_EQ("sent", peer.Ask(release));
  peer.Register(1);
  EXPECT_EQ(1u, SendRightReferences(name));
  ASSERT_EQ("sent", peer.Ask(release));
  peer.Register(1);
  EXPECT_EQ(0u, SendRightReferences(name));

  EXPECT_EQ(0, peer.Finish());
  EXPECT_EQ("", Errors());
}

TEST_F(IoSurfaceServiceTest, Message2ReleasesOnlyNamesTheServiceReported) {
  create_io_surface_service(name_.c_str());
  ScopedFd object(memfd_create("io_surface_service_unittest", MFD_CLOEXEC));
  const mach_port_name_t own = platform_mach_insert_send_right(object.get());
  Peer peer(name_);
  ASSERT_EQ("surface 0", peer.Ask("surface 2 2 1"));
  ASSERT_EQ("surface 1", peer.Ask("surface 2 2 2"));
  const mach_port_name_t reported = peer.Register(0).name;
  // This process takes a reference of its own, as set_ns_view_surface would.
  ASSERT_EQ(KERN_SUCCESS, mach_port_mod_refs(mach_task_self(), reported,
                                             MACH_PORT_RIGHT_SEND, 1));

  // Reported once, so released once; names the service never reported are
  // not the peer's to release.
  for (mach_port_name_t name :
       {own, mach_task_self(), bootstrap_port, reported, reported}) {
    ASSERT_EQ("sent", peer.Ask("release " + std::to_string(name)));
  }
  peer.Register(1);
  EXPECT_EQ(1u, SendRightReferences(own));
  EXPECT_EQ(1u, SendRightReferences(mach_task_self()));
  EXPECT_EQ(1u, SendRightReferences(bootstrap_port));
  EXPECT_EQ(1u, SendRightReferences(reported));
  EXPECT_EQ(0, peer.Finish());
}

TEST_F(IoSurfaceServiceTest, MessageOfAnotherIdIsIgnoredAndItsRightsReleased) {
  std::unique_ptr<Peer> started = StartServiceAndPeer(2);
  Peer& peer = *started;
  const size_t names_before = MachPortNameCount();
  // Id 3 with a reply port and a surface's right, then message 1.
  ASSERT_EQ("sent", peer.Ask("send 3 44 0"));
  ASSERT_EQ("sent", peer.Ask("send 3 24"));
  peer.Register(1);
  // Only the registered surface's name is left.
  EXPECT_EQ(names_before + 1, MachPortNameCount());
  EXPECT_EQ(0, peer.Finish());
  EXPECT_EQ("", Errors());
}

TEST_F(IoSurfaceServiceTest, OversizedMessageGivesOneReceiveFailure) {
  std::unique_ptr<Peer> started = StartServiceAndPeer(1);
  Peer& peer = *started;
  const size_t names_before = MachPortNameCount();
  ASSERT_EQ("sent", peer.Ask("send 1 48 0"));
  peer.Register(0);
  EXPECT_EQ("Failed to receive a message: (ipc/rcv) msg too large\n", Errors());
  // The oversized message was destroyed with its rights.
  EXPECT_EQ(names_before + 1, MachPortNameCount());
  EXPECT_EQ(0, peer.Finish());
}

TEST_F(IoSurfaceServiceTest, Message1WithoutReplyPortGivesOneSendFailure) {
  std::unique_ptr<Peer> started = StartServiceAndPeer(2);
  Peer& peer = *started;
  const size_t names_before = MachPortNameCount();
  ASSERT_EQ("sent", peer.Ask("register-without-reply 0"));
  peer.Register(1);
  std::string errors = Errors();
  EXPECT_EQ(1, CountLines(errors, "Failed to send a reply: ")) << errors;
  EXPECT_EQ(1, CountLines(errors, "")) << errors;
  // Nobody learnt the name of the right that came without a reply port, so
  // it was released: only the registered surface's name is left.
  EXPECT_EQ(names_before + 1, MachPortNameCount());
  EXPECT_EQ(0, peer.Finish());
}

// This process as a peer of its own service, with reply ports of the test's
// making: full, gone, or no port at all.
class IoSurfaceServiceReplyTest : public IoSurfaceServiceTest {
 protected:
  static constexpr int kAnswerTimeoutMs = 10000;

  void SetUp() override {
    create_io_surface_service(name_.c_str());
    std::string error;
    client_ = IoSurfacePeerClient::Connect(name_, &error);
    ASSERT_TRUE(client_) << error;
    carried_ = platform_mach_insert_send_right(object_.get());
    ASSERT_TRUE(MACH_PORT_VALID(carried_));
  }

  // Sends message 1 carrying a right to the test's object, with `reply` as
  // its reply port; true once the service has dealt with it, which it shows
  // by answering a later message 1 on the client's own reply port.
  bool RegisterWithReply(mach_port_name_t reply,
                         mach_msg_type_name_t disposition) {
    // The reference that the message moves to the service.
    EXPECT_EQ(KERN_SUCCESS, mach_port_mod_refs(mach_task_self(), carried_,
                                               MACH_PORT_RIGHT_SEND, 1));
    EXPECT_EQ(MACH_MSG_SUCCESS,
              client_->RegisterWithReplyPort(carried_, reply, disposition));
    IoSurfacePortMessage answer;
    return client_->Register(MACH_PORT_NULL, /*with_reply_port=*/true,
                             kAnswerTimeoutMs, &answer) == MACH_MSG_SUCCESS;
  }

  // Whether delete_io_surface_service returns within a bound while the
  // reply port stays as it is; `unblock` then frees the receive thread from
  // a send that waits, so that the test ends either way.
  bool DeleteReturnsPromptly(const std::function<void()>& unblock) {
    std::atomic<bool> returned{false};
    std::thread deleter([&] {
      delete_io_surface_service(name_.c_str());
      returned = true;
    });
    const bool prompt = WaitUntil([&] { return returned.load(); },
                                  std::chrono::milliseconds(kAnswerTimeoutMs));
    if (!prompt) {
      unblock();
    }
    deleter.join();
    return prompt;
  }

  std::unique_ptr<IoSurfacePeerClient> client_;
  const ScopedFd object_{
      memfd_create("io_surface_service_unittest", MFD_CLOEXEC)};
  mach_port_name_t carried_ = MACH_PORT_NULL;
};

TEST_F(IoSurfaceServiceReplyTest, FullReplyPortGivesOneSendFailureNotAWait) {
  const mach_port_t reply_port = platform_testing::NewReceiveRight();
  ASSERT_GT(platform_testing::FillQueue(reply_port), 0);
  EXPECT_TRUE(RegisterWithReply(reply_port, MACH_MSG_TYPE_MAKE_SEND));
  EXPECT_TRUE(
      DeleteReturnsPromptly([&] { platform_testing::Destroy(reply_port); }));

  EXPECT_EQ("Failed to send a reply: (ipc/send) timed out\n", Errors());
  // The carried right, whose name nobody learnt, and the reply right, which
  // the send left here, were released.
  EXPECT_EQ(1u, SendRightReferences(carried_));
  EXPECT_EQ(0u, SendRightReferences(reply_port));
}

TEST_F(IoSurfaceServiceReplyTest, FullSendOnceReplyPortStillGetsItsReply) {
  const mach_port_t reply_port = platform_testing::NewReceiveRight();
  const int queued = platform_testing::FillQueue(reply_port);
  ASSERT_GT(queued, 0);
  EXPECT_TRUE(RegisterWithReply(reply_port, MACH_MSG_TYPE_MAKE_SEND_ONCE));
  EXPECT_TRUE(
      DeleteReturnsPromptly([&] { platform_testing::Destroy(reply_port); }));
  EXPECT_EQ("", Errors());

  // Behind what filled the port, the reply with the carried right's name.
  struct {
    IoSurfacePortMessage message;
    mach_msg_trailer_t trailer;
  } received;
  for (int i = 0; i <= queued; ++i) {
    received = {};
    ASSERT_EQ(
        MACH_MSG_SUCCESS,
        mach_msg(&received.message.header, MACH_RCV_MSG | MACH_RCV_TIMEOUT, 0,
                 sizeof(received), reply_port, 0, MACH_PORT_NULL))
        << i;
  }
  EXPECT_EQ(kIoSurfaceRegisterPortId, received.message.header.msgh_id);
  EXPECT_EQ(carried_, received.message.port_name);
  EXPECT_EQ(2u, SendRightReferences(carried_));
}

// A send-once right to a port whose receive right was destroyed after the
// right was made, as a peer that ends before the reply leaves it behind.
mach_port_name_t SendOnceRightToAPortThatWentAway() {
  const mach_port_t relay = platform_testing::NewReceiveRight();
  const mach_port_t gone = platform_testing::NewReceiveRight();
  struct {
    mach_msg_header_t header;
    mach_msg_trailer_t trailer;
  } message = {};
  message.header.msgh_bits =
      MACH_MSGH_BITS(MACH_MSG_TYPE_MAKE_SEND, MACH_MSG_TYPE_MAKE_SEND_ONCE);
  message.header.msgh_size = sizeof(message.header);
  message.header.msgh_remote_port = relay;
  message.header.msgh_local_port = gone;
  EXPECT_EQ(MACH_MSG_SUCCESS,
            mach_msg(&message.header, MACH_SEND_MSG, sizeof(message.header), 0,
                     MACH_PORT_NULL, MACH_MSG_TIMEOUT_NONE, MACH_PORT_NULL));
  platform_testing::Destroy(gone);
  EXPECT_EQ(MACH_MSG_SUCCESS,
            mach_msg(&message.header, MACH_RCV_MSG | MACH_RCV_TIMEOUT, 0,
                     sizeof(message), relay, 0, MACH_PORT_NULL));
  platform_testing::Destroy(relay);
  return message.header.msgh_remote_port;
}

TEST_F(IoSurfaceServiceReplyTest, ReplyPortThatWentAwayGivesOneSendFailure) {
  const mach_port_name_t reply_right = SendOnceRightToAPortThatWentAway();
  ASSERT_TRUE(MACH_PORT_VALID(reply_right));
  const size_t names_before = MachPortNameCount();
  EXPECT_TRUE(RegisterWithReply(reply_right, MACH_MSG_TYPE_MOVE_SEND_ONCE));
  EXPECT_EQ("Failed to send a reply: (ipc/send) invalid destination port\n",
            Errors());
  EXPECT_EQ(1u, SendRightReferences(carried_));
  // The reply right left with the request and went with the failed reply.
  EXPECT_EQ(names_before - 1, MachPortNameCount());
  EXPECT_TRUE(DeleteReturnsPromptly([] {}));
}

TEST_F(IoSurfaceServiceReplyTest, ReplyRightThatIsNoPortGivesOneSendFailure) {
  ScopedFd file(memfd_create("io_surface_service_unittest", MFD_CLOEXEC));
  const mach_port_name_t not_a_port =
      platform_mach_insert_send_right(file.get());
  EXPECT_TRUE(RegisterWithReply(not_a_port, MACH_MSG_TYPE_COPY_SEND));
  EXPECT_EQ("Failed to send a reply: (ipc/send) invalid destination port\n",
            Errors());
  EXPECT_EQ(1u, SendRightReferences(carried_));
  // The copy that arrived as the reply right went with the failed reply.
  EXPECT_EQ(1u, SendRightReferences(not_a_port));
  EXPECT_TRUE(DeleteReturnsPromptly([] {}));
}

TEST_F(IoSurfaceServiceReplyTest, Message1TooShortForTheNameReleasesItsRight) {
  // A complex message 1 of 40 bytes: the descriptor, but no room for the
  // name in its reply.
  const ScopedMachReceiveRight reply_port(platform_testing::NewReceiveRight());
  ASSERT_EQ(KERN_SUCCESS, mach_port_mod_refs(mach_task_self(), carried_,
                                             MACH_PORT_RIGHT_SEND, 1));
  mach_port_t looked_up = MACH_PORT_NULL;
  ASSERT_EQ(BOOTSTRAP_SUCCESS,
            bootstrap_look_up(bootstrap_port, name_.c_str(), &looked_up));
  const ScopedMachSendRight service(looked_up);
  IoSurfacePortMessage message = {};
  message.header.msgh_bits =
      MACH_MSGH_BITS(MACH_MSG_TYPE_COPY_SEND, MACH_MSG_TYPE_MAKE_SEND_ONCE) |
      MACH_MSGH_BITS_COMPLEX;
  message.header.msgh_size = offsetof(IoSurfacePortMessage, port_name);
  message.header.msgh_remote_port = service.get();
  message.header.msgh_local_port = reply_port.get();
  message.header.msgh_id = kIoSurfaceRegisterPortId;
  message.body.msgh_descriptor_count = 1;
  message.descriptor.name = carried_;
  message.descriptor.disposition = MACH_MSG_TYPE_MOVE_SEND;
  message.descriptor.type = MACH_MSG_PORT_DESCRIPTOR;
  ASSERT_EQ(MACH_MSG_SUCCESS,
            mach_msg(&message.header, MACH_SEND_MSG, message.header.msgh_size,
                     0, MACH_PORT_NULL, MACH_MSG_TIMEOUT_NONE, MACH_PORT_NULL));

  // Answered as received, so without the name ...
  struct {
    IoSurfacePortMessage message;
    mach_msg_trailer_t trailer;
  } received = {};
  ASSERT_EQ(MACH_MSG_SUCCESS,
            mach_msg(&received.message.header, MACH_RCV_MSG | MACH_RCV_TIMEOUT,
                     0, sizeof(received), reply_port.get(), kAnswerTimeoutMs,
                     MACH_PORT_NULL));
  EXPECT_EQ(offsetof(IoSurfacePortMessage, port_name),
            received.message.header.msgh_size);
  // ... and the right that nobody can name is gone again.
  EXPECT_EQ(1u, SendRightReferences(carried_));
  EXPECT_EQ(0u, ReportedRights::Get()->CountForTesting(carried_));
  EXPECT_EQ("", Errors());
}

TEST_F(IoSurfaceServiceReplyTest, AReportedNameIsReleasedThroughAnyService) {
  const std::string other = UniqueServiceName("other");
  const struct {
    const char* what;
    // Where message 2 goes: another service of the process, or this one
    // deleted and created again.
    bool restart;
  } kCases[] = {{"another service", false},
                {"the same service created again", true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    IoSurfacePortMessage reply;
    ASSERT_EQ(KERN_SUCCESS, mach_port_mod_refs(mach_task_self(), carried_,
                                               MACH_PORT_RIGHT_SEND, 1));
    ASSERT_EQ(MACH_MSG_SUCCESS,
              client_->Register(carried_, true, kAnswerTimeoutMs, &reply));
    ASSERT_EQ(carried_, reply.port_name);
    ASSERT_EQ(2u, SendRightReferences(carried_));

    const std::string& releaser = c.restart ? name_ : other;
    if (c.restart) {
      client_.reset();
      delete_io_surface_service(name_.c_str());
    }
    create_io_surface_service(releaser.c_str());
    std::string error;
    auto client = IoSurfacePeerClient::Connect(releaser, &error);
    ASSERT_TRUE(client) << error;
    ASSERT_EQ(MACH_MSG_SUCCESS, client->Release(carried_));
    // Answered once the release before it is done.
    ASSERT_EQ(MACH_MSG_SUCCESS,
              client->Register(MACH_PORT_NULL, true, kAnswerTimeoutMs, &reply));
    EXPECT_EQ(1u, SendRightReferences(carried_));
    if (c.restart) {
      client_ = std::move(client);
    }
  }
  delete_io_surface_service(other.c_str());
  EXPECT_EQ("", Errors());
}

TEST_F(IoSurfaceServiceTest, SecondCreateOfOneNameKeepsTheFirstAnswering) {
  create_io_surface_service(name_.c_str());
  IoSurfaceService* first = RegisteredService(name_);
  create_io_surface_service(name_.c_str());
  EXPECT_EQ(first, RegisteredService(name_));
  EXPECT_EQ(1u, RegisteredServiceCount());
  // The second service's check-in met the first's live name.
  EXPECT_EQ("Failed to start IoSurfaceService: Service name already exists\n",
            Errors());

  Peer peer(name_);
  ASSERT_EQ("surface 0", peer.Ask("surface 2 2 1"));
  EXPECT_TRUE(MACH_PORT_VALID(peer.Register(0).name));
  EXPECT_EQ(0, peer.Finish());
}

TEST_F(IoSurfaceServiceTest, RefusedCheckInKeepsTheInertServiceUntilDelete) {
  ChildProcess holder(MACH_TEST_CHILD_PATH, {"hold", name_});
  std::string line;
  ASSERT_TRUE(holder.ReadLine(&line));
  ASSERT_EQ("ready", line);
  create_io_surface_service(name_.c_str());
  ASSERT_TRUE(RegisteredService(name_));
  EXPECT_FALSE(RegisteredService(name_)->running());
  EXPECT_EQ("Failed to start IoSurfaceService: Service name already exists\n",
            Errors());

  // The other process lets the name go; a new create keeps the inert one.
  ASSERT_EQ(0, holder.Finish());
  create_io_surface_service(name_.c_str());
  EXPECT_FALSE(RegisteredService(name_)->running());
  {
    Peer peer(name_);
    EXPECT_EQ("failed: look up: Unknown service name",
              peer.Ask("surface 2 2 1"));
  }

  delete_io_surface_service(name_.c_str());
  EXPECT_EQ(nullptr, RegisteredService(name_));
  create_io_surface_service(name_.c_str());
  EXPECT_TRUE(RegisteredService(name_)->running());
  Peer peer(name_);
  ASSERT_EQ("surface 0", peer.Ask("surface 2 2 1"));
  EXPECT_TRUE(MACH_PORT_VALID(peer.Register(0).name));
  EXPECT_EQ(0, peer.Finish());
  EXPECT_EQ(1, CountLines(Errors(), ""));
}

// Whether the one receive in progress is asleep in the kernel, waiting for a
// message: the count alone is already up on the way there.
bool TheReceiveIsBlocked() {
  if (MachReceivesInProgress() != 1) {
    return false;
  }
  for (pid_t tid : ThreadIds()) {
    if (ThreadSleepsInSyscall(tid, SYS_recvmsg)) {
      return true;
    }
  }
  return false;
}

TEST_F(IoSurfaceServiceTest, DeleteWhileTheThreadWaitsReturnsAfterItEnded) {
  create_io_surface_service(name_.c_str());
  ASSERT_TRUE(WaitUntil(TheReceiveIsBlocked));
  delete_io_surface_service(name_.c_str());
  EXPECT_EQ(0, MachReceivesInProgress());
  EXPECT_EQ(0u, RegisteredServiceCount());
  EXPECT_TRUE(NameIsFree(name_));
  EXPECT_EQ("", Errors());
}

TEST_F(IoSurfaceServiceTest, UnknownAndNullNamesChangeNothing) {
  create_io_surface_service(name_.c_str());
  IoSurfaceService* service = RegisteredService(name_);
  const std::string other = UniqueServiceName("never-made");
  delete_io_surface_service(other.c_str());
  delete_io_surface_service(nullptr);
  create_io_surface_service(nullptr);
  EXPECT_EQ(1u, RegisteredServiceCount());
  EXPECT_EQ(service, RegisteredService(name_));
  EXPECT_TRUE(service->running());
  EXPECT_EQ("", Errors());
}

TEST_F(IoSurfaceServiceTest, ThreadThatCannotStartLeavesAnInertService) {
  FailIoSurfaceServiceThreadStartsForTesting(true);
  const size_t names_before = MachPortNameCount();
  create_io_surface_service(name_.c_str());
  ASSERT_TRUE(RegisteredService(name_));
  EXPECT_FALSE(RegisteredService(name_)->running());
  // No receive right is left that no thread serves.
  EXPECT_EQ(names_before, MachPortNameCount());
  EXPECT_TRUE(NameIsFree(name_));
  EXPECT_EQ("", Errors());
}

TEST_F(IoSurfaceServiceTest, ConcurrentCreatesAndDeletesEndClean) {
  const std::string names[] = {UniqueServiceName("a"), UniqueServiceName("b")};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&names, t] {
      std::minstd_rand random(t);
      for (int i = 0; i < 60; ++i) {
        const std::string& name = names[random() % 2];
        if (random() % 2) {
          create_io_surface_service(name.c_str());
        } else {
          delete_io_surface_service(name.c_str());
        }
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (const std::string& name : names) {
    delete_io_surface_service(name.c_str());
    EXPECT_TRUE(NameIsFree(name));
  }
  EXPECT_EQ(0u, RegisteredServiceCount());
  EXPECT_EQ(0, MachReceivesInProgress());
}

TEST(IoSurfaceServiceExitTest, ProcessThatExitsStopsEveryService) {
  const std::vector<std::string> names = {UniqueServiceName("exit-a"),
                                          UniqueServiceName("exit-b"),
                                          UniqueServiceName("exit-c")};
  ChildProcess child(IO_SURFACE_SERVICE_TEST_CHILD_PATH, names);
  std::string line;
  ASSERT_TRUE(child.ReadLine(&line));
  ASSERT_EQ("ready 3", line);
  EXPECT_EQ(0, child.Finish());
  // Written after every exit handler ran: no receive was still waiting.
  ASSERT_TRUE(child.ReadLine(&line));
  EXPECT_EQ("mach at exit: 0 receives in progress", line);
  EXPECT_EQ("", child.ReadStderr());
  for (const std::string& name : names) {
    EXPECT_TRUE(NameIsFree(name)) << name;
  }
}

// The road of a surface: a peer hands it to the service, and the name it
// got shows it in a view.
class IoSurfaceServiceViewTest : public ViewsTest {
 protected:
  ~IoSurfaceServiceViewTest() override {
    delete_io_surface_service(name_.c_str());
  }
  const std::string name_ = UniqueServiceName("view");
};

TEST_F(IoSurfaceServiceViewTest, NameFromTheServiceShowsThePeersSurface) {
  create_io_surface_service(name_.c_str());
  const int64_t view_id = create_ns_view(0, 0, 8, 4);
  MainThreadRef<IOSurfaceNSView*> view = ViewRef(view_id);
  Peer peer(name_);
  ASSERT_EQ("surface 0", peer.Ask("surface 8 4 ff336699"));
  const mach_port_name_t name = peer.Register(0).name;
  ASSERT_EQ(1u, SendRightReferences(name));

  set_ns_view_surface(view_id, name, false, 1.0f);
  ASSERT_TRUE(platform_testing::WaitForMainQueue());

  IOSurfaceRef shown = nullptr;
  {
    ScopedAutoreleasePool pool;
    shown = dynamic_cast<IOSurfaceRef>(view.get()->layer()->contents());
  }
  ASSERT_TRUE(shown);
  EXPECT_EQ(8u, IOSurfaceGetWidth(shown));
  EXPECT_EQ(4u, IOSurfaceGetHeight(shown));
  const auto* pixels =
      static_cast<const uint8_t*>(IOSurfaceGetBaseAddress(shown));
  for (size_t row = 0; row < 4; ++row) {
    for (size_t column = 0; column < 8; ++column) {
      uint32_t pixel;
      memcpy(&pixel, pixels + row * IOSurfaceGetBytesPerRow(shown) + 4 * column,
             sizeof(pixel));
      ASSERT_EQ(0xff336699u, pixel) << row << ", " << column;
    }
  }
  // The view used the right's one reference.
  EXPECT_EQ(0u, SendRightReferences(name));
  EXPECT_EQ(0, peer.Finish());
  delete_ns_view(view_id);
}

// A name whose reported reference a view used up is no longer the peer's
// to release, whichever right holds the name afterwards.
TEST_F(IoSurfaceServiceViewTest, AReferenceAViewUsedUpCannotBeReleasedAgain) {
  create_io_surface_service(name_.c_str());
  const int64_t view_id = create_ns_view(0, 0, 2, 2);
  Peer peer(name_);
  const struct {
    const char* what;
    // The process holds a reference of its own to the surface, under the
    // same name; otherwise the name's slot goes to a right of its own later.
    bool own_reference;
  } kCases[] = {{"the process's own reference of the surface", true},
                {"a right that took the name's slot later", false}};
  int surfaces = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const int index = surfaces++;
    ASSERT_EQ("surface " + std::to_string(index), peer.Ask("surface 2 2 1"));
    const mach_port_name_t name = peer.Register(index).name;
    ASSERT_EQ(1u, SendRightReferences(name));
    if (c.own_reference) {
      ASSERT_EQ(KERN_SUCCESS, mach_port_mod_refs(mach_task_self(), name,
                                                 MACH_PORT_RIGHT_SEND, 1));
    }
    set_ns_view_surface(view_id, name, false, 1.0f);
    ASSERT_TRUE(platform_testing::WaitForMainQueue());
    if (!c.own_reference) {
      // The name is free. New names take its slot, or slots that were
      // freed after it (the service thread may free a reply right's at any
      // time), first: those are held out of the way, and the name's slot is
      // taken and freed again, each time under a new generation, until the
      // name comes back.
      ASSERT_EQ(0u, SendRightReferences(name));
      bool reused = false;
      std::vector<ScopedFd> files;
      std::vector<ScopedMachSendRight> held;
      for (int i = 0; i < 4096 && !reused; ++i) {
        if (files.empty()) {
          files.emplace_back(
              memfd_create("io_surface_service_unittest", MFD_CLOEXEC));
        }
        const mach_port_name_t taken =
            platform_mach_insert_send_right(files.back().get());
        reused = taken == name;
        if (reused) {
          files.pop_back();
        } else if (MACH_PORT_INDEX(taken) == MACH_PORT_INDEX(name)) {
          mach_port_deallocate(mach_task_self(), taken);
        } else {
          held.emplace_back(taken);
          files.pop_back();
        }
      }
      held.clear();
      ASSERT_TRUE(reused);
    }
    // The process's own reference, whichever right it is.
    const ScopedMachSendRight own(name);
    ASSERT_EQ(1u, SendRightReferences(name));

    ASSERT_EQ("sent", peer.Ask("release " + std::to_string(name)));
    ASSERT_EQ("surface " + std::to_string(surfaces), peer.Ask("surface 2 2 1"));
    peer.Register(surfaces++);
    EXPECT_EQ(1u, SendRightReferences(name));
  }
  EXPECT_EQ(0, peer.Finish());
  delete_ns_view(view_id);
}

}  // namespace
