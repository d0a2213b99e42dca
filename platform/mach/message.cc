// mach_msg over the port sockets of port_name_table.h.
//
// On the wire a message is one datagram: the message's own bytes, already in
// the form the receiver sees (header bits with the received rights' types,
// msgh_local_port and the voucher zero), whose port fields hold references
// into the descriptors sent with it as SCM_RIGHTS: 0 for MACH_PORT_NULL,
// 0xffffffff for MACH_PORT_DEAD, i + 1 for the i-th descriptor, with
// kKnownPortFlag on a send-once right that the sender knew to be a port's
// send end, so that the receiver need not ask the descriptor. The receiver
// checks a datagram against that form before it enters any right; anything
// else is dropped with the descriptors it carried.

#include <errno.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <utility>

#include "base/scoped_fd.h"
#include "platform/mach/descriptor_passing.h"
#include "platform/mach/message.h"
#include "platform/mach/message_internal.h"
#include "platform/mach/port_name_table.h"

namespace {

using platform_mach::PortNameTable;
using platform_mach::PortReceiver;
using platform_mach::SharedFd;
using Kind = PortNameTable::CarriedRight::Kind;

constexpr size_t kHeaderSize = sizeof(mach_msg_header_t);
constexpr size_t kBaseSize = sizeof(mach_msg_base_t);
constexpr size_t kDescriptorSize = sizeof(mach_msg_port_descriptor_t);
constexpr size_t kTrailerSize = sizeof(mach_msg_trailer_t);
constexpr mach_msg_size_t kMaxMessageSize = 64 * 1024;
constexpr size_t kMaxRights = platform_mach::kMaxDescriptorsPerMessage;

// Field offsets in the header and in a port descriptor.
constexpr size_t kBitsOffset = 0;
constexpr size_t kSizeOffset = 4;
constexpr size_t kRemotePortOffset = 8;
constexpr size_t kLocalPortOffset = 12;
constexpr size_t kVoucherOffset = 16;
constexpr size_t kDescriptorCountOffset = 24;
constexpr size_t kDispositionOffset = 10;
constexpr size_t kTypeOffset = 11;

// Wire references.
constexpr uint32_t kNullReference = 0;
constexpr uint32_t kDeadReference = 0xffffffff;
using platform_mach::kKnownPortFlag;
static_assert(kKnownPortFlag > kMaxRights);

uint32_t Load32(const uint8_t* bytes) {
  uint32_t value;
  memcpy(&value, bytes, sizeof(value));
  return value;
}

void Store32(uint8_t* bytes, uint32_t value) {
  memcpy(bytes, &value, sizeof(value));
}

// The type a receiver sees for a right sent with `disposition`.
mach_msg_type_name_t ReceivedType(mach_msg_type_name_t disposition) {
  return disposition == MACH_MSG_TYPE_MOVE_SEND_ONCE ||
                 disposition == MACH_MSG_TYPE_MAKE_SEND_ONCE
             ? MACH_MSG_TYPE_PORT_SEND_ONCE
             : MACH_MSG_TYPE_PORT_SEND;
}

// The end of an optional timeout, for poll().
class Deadline {
 public:
  Deadline(bool enabled, mach_msg_timeout_t timeout_ms) : enabled_(enabled) {
    if (enabled_) {
      end_ = NowMs() + timeout_ms;
    }
  }
  // -1 without a deadline, else the milliseconds left (0 once passed).
  int RemainingMs() const {
    if (!enabled_) {
      return -1;
    }
    int64_t left = end_ - NowMs();
    return static_cast<int>(std::clamp<int64_t>(left, 0, INT32_MAX));
  }

 private:
  static int64_t NowMs() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
  }

  bool enabled_;
  int64_t end_ = 0;
};

// A right that an outgoing message carries, other than its destination.
struct OutgoingRight {
  mach_port_name_t name;
  mach_msg_type_name_t disposition;
  // Where its wire reference goes in the message.
  size_t reference_offset;
  // The result when the name cannot give the right.
  mach_msg_return_t failure;
};

// Room for `size` objects: on the stack up to kInline, on the heap beyond,
// so that the usual small message allocates nothing.
template <typename T, size_t kInline>
class SmallArray {
 public:
  explicit SmallArray(size_t size) {
    if (size > kInline) {
      heap_ = std::make_unique<T[]>(size);
    }
  }
  SmallArray(const SmallArray&) = delete;
  SmallArray& operator=(const SmallArray&) = delete;

  T* data() { return heap_ ? heap_.get() : inline_.data(); }
  T& operator[](size_t index) { return data()[index]; }

 private:
  std::array<T, kInline> inline_;
  std::unique_ptr<T[]> heap_;
};

constexpr size_t kInlineBytes = 256;
constexpr size_t kInlineRights = 8;

mach_msg_return_t SendMessage(const void* message,
                              mach_msg_size_t send_size,
                              bool timed,
                              mach_msg_timeout_t timeout) {
  if (send_size < kHeaderSize || send_size % 4 != 0) {
    return MACH_SEND_MSG_TOO_SMALL;
  }
  if (send_size > kMaxMessageSize) {
    return MACH_SEND_TOO_LARGE;
  }
  SmallArray<uint8_t, kInlineBytes> wire(send_size);
  uint8_t* bytes = wire.data();
  memcpy(bytes, message, send_size);

  const mach_msg_bits_t bits = Load32(bytes + kBitsOffset);
  const mach_port_name_t destination = Load32(bytes + kRemotePortOffset);
  const mach_port_name_t reply = Load32(bytes + kLocalPortOffset);
  const mach_port_name_t voucher = Load32(bytes + kVoucherOffset);
  const mach_msg_type_name_t destination_type = MACH_MSGH_BITS_REMOTE(bits);
  const mach_msg_type_name_t reply_type = MACH_MSGH_BITS_LOCAL(bits);
  const mach_msg_type_name_t voucher_type = MACH_MSGH_BITS_VOUCHER(bits);
  if ((bits & ~MACH_MSGH_BITS_USER) ||
      !MACH_MSG_TYPE_PORT_ANY_SEND(destination_type) ||
      (reply_type == 0 ? reply != MACH_PORT_NULL
                       : !MACH_MSG_TYPE_PORT_ANY_SEND(reply_type))) {
    return MACH_SEND_INVALID_HEADER;
  }
  // No name of this stand-in is a voucher.
  if (voucher_type != 0 && ((voucher_type != MACH_MSG_TYPE_MOVE_SEND &&
                             voucher_type != MACH_MSG_TYPE_COPY_SEND) ||
                            voucher != MACH_PORT_NULL)) {
    return MACH_SEND_INVALID_VOUCHER;
  }
  if (!MACH_PORT_VALID(destination)) {
    return MACH_SEND_INVALID_DEST;
  }

  uint32_t descriptor_count = 0;
  if (bits & MACH_MSGH_BITS_COMPLEX) {
    if (send_size < kBaseSize) {
      return MACH_SEND_MSG_TOO_SMALL;
    }
    descriptor_count = Load32(bytes + kDescriptorCountOffset);
    if (descriptor_count > (send_size - kBaseSize) / kDescriptorSize) {
      return MACH_SEND_MSG_TOO_SMALL;
    }
    if (descriptor_count + 1 > kMaxRights) {
      return MACH_SEND_TOO_LARGE;
    }
  }

  // Every right besides the destination: MACH_PORT_NULL and MACH_PORT_DEAD
  // travel as themselves.
  SmallArray<OutgoingRight, kInlineRights> rights(descriptor_count + 1);
  size_t right_count = 0;
  auto add_right = [&](mach_port_name_t name, mach_msg_type_name_t disposition,
                       size_t offset, mach_msg_return_t failure) {
    if (MACH_PORT_VALID(name)) {
      rights[right_count++] = {name, disposition, offset, failure};
    } else {
      Store32(bytes + offset,
              name == MACH_PORT_DEAD ? kDeadReference : kNullReference);
    }
  };
  // The header's remote field carries the reply port to the receiver; a
  // null reply port arrives as none, without a type.
  const mach_msg_type_name_t received_reply_type =
      reply_type != 0 && reply != MACH_PORT_NULL ? ReceivedType(reply_type) : 0;
  if (received_reply_type != 0) {
    add_right(reply, reply_type, kRemotePortOffset, MACH_SEND_INVALID_REPLY);
  } else {
    Store32(bytes + kRemotePortOffset, kNullReference);
  }
  {
    for (uint32_t i = 0; i < descriptor_count; ++i) {
      const size_t offset = kBaseSize + i * kDescriptorSize;
      uint8_t* descriptor = bytes + offset;
      const mach_msg_type_name_t disposition = descriptor[kDispositionOffset];
      if (descriptor[kTypeOffset] != MACH_MSG_PORT_DESCRIPTOR) {
        return MACH_SEND_INVALID_TYPE;
      }
      if (disposition == MACH_MSG_TYPE_MOVE_RECEIVE) {
        return MACH_SEND_INVALID_RIGHT;
      }
      if (!MACH_MSG_TYPE_PORT_ANY_SEND(disposition)) {
        return MACH_SEND_INVALID_TYPE;
      }
      descriptor[kDispositionOffset] =
          static_cast<uint8_t>(ReceivedType(disposition));
      add_right(Load32(descriptor), disposition, offset,
                MACH_SEND_INVALID_RIGHT);
    }
  }
  Store32(
      bytes + kBitsOffset,
      MACH_MSGH_BITS_SET(received_reply_type, ReceivedType(destination_type), 0,
                         bits & MACH_MSGH_BITS_COMPLEX));
  Store32(bytes + kSizeOffset, send_size);
  Store32(bytes + kLocalPortOffset, 0);
  Store32(bytes + kVoucherOffset, 0);

  PortNameTable* table = PortNameTable::Get();
  // The descriptors of the message's rights, held until the send is over.
  SmallArray<SharedFd, kInlineRights> carried_fds(right_count);
  SmallArray<int, kInlineRights> fds(right_count);
  size_t fd_count = 0;
  SharedFd target;
  {
    MutexLock lock(table->mutex());
    PortNameTable::CarriedRight destination_right =
        table->CopyInLocked(destination, destination_type,
                            /*destination=*/true);
    if (destination_right.kind == Kind::kDeadName) {
      // Moving a dead name gives its reference away.
      table->FinishLocked(destination, destination_type);
      return MACH_SEND_INVALID_DEST;
    }
    if (destination_right.kind != Kind::kRight) {
      return MACH_SEND_INVALID_DEST;
    }
    if (!destination_right.delivers) {
      // A right to an object that is no port cannot take the message: as
      // for a dead port, a move gives its reference away. The name keeps
      // its object, which other holders here may still use.
      table->FinishLocked(destination, destination_type);
      return MACH_SEND_INVALID_DEST;
    }
    target = std::move(destination_right.fd);
    for (size_t i = 0; i < right_count; ++i) {
      const OutgoingRight& right = rights[i];
      PortNameTable::CarriedRight carried =
          table->CopyInLocked(right.name, right.disposition,
                              /*destination=*/false);
      if (carried.kind == Kind::kNone) {
        table->CancelLocked(destination, destination_type);
        for (size_t j = 0; j < i; ++j) {
          table->CancelLocked(rights[j].name, rights[j].disposition);
        }
        return right.failure;
      }
      uint32_t reference = kDeadReference;
      if (carried.kind == Kind::kRight) {
        fds[fd_count++] = carried.fd->get();
        reference = static_cast<uint32_t>(fd_count);
        if (carried.known_port &&
            ReceivedType(right.disposition) == MACH_MSG_TYPE_PORT_SEND_ONCE) {
          reference |= kKnownPortFlag;
        }
        carried_fds[i] = std::move(carried.fd);
      }
      Store32(bytes + right.reference_offset, reference);
    }
  }

  // Takes the references that the message moved once it is sent, or gives
  // them back; a dead destination loses its reference either way.
  auto settle = [&](bool sent, bool destination_dead) {
    MutexLock lock(table->mutex());
    if (destination_dead) {
      table->MarkDeadLocked(destination);
    }
    if (sent || destination_dead) {
      table->FinishLocked(destination, destination_type);
    } else {
      table->CancelLocked(destination, destination_type);
    }
    for (size_t i = 0; i < right_count; ++i) {
      if (sent) {
        table->FinishLocked(rights[i].name, rights[i].disposition);
      } else {
        table->CancelLocked(rights[i].name, rights[i].disposition);
      }
    }
  };
  // The queue limit: a port takes a message while its send end polls
  // writable, that is while what waits in it fills at most a quarter of the
  // socket's buffer; until then a send waits, holding the message. As on the
  // platform, a message to a send-once right is not held back by that limit:
  // it never waits, and only the full buffer, the system's limit, refuses it.
  const bool to_send_once =
      ReceivedType(destination_type) == MACH_MSG_TYPE_PORT_SEND_ONCE;
  const Deadline deadline(timed, timeout);
  for (;;) {
    if (!to_send_once) {
      struct pollfd poll_fd = {target->get(), POLLOUT, 0};
      const int ready = poll(&poll_fd, 1, deadline.RemainingMs());
      if (ready < 0 && errno == EINTR) {
        continue;
      }
      if (ready == 0) {
        settle(false, false);
        return MACH_SEND_TIMED_OUT;
      }
      // Room, or a dead port, which the send reports.
    }
    if (platform_mach::SendWithDescriptors(target->get(), bytes, send_size,
                                           fds.data(), fd_count,
                                           MSG_DONTWAIT | MSG_NOSIGNAL) >= 0) {
      settle(/*sent=*/true, /*destination_dead=*/false);
      return MACH_MSG_SUCCESS;
    }
    switch (errno) {
      case EINTR:
        continue;
      case EAGAIN:
        if (to_send_once) {
          settle(false, false);
          return timed && timeout == 0 ? MACH_SEND_TIMED_OUT
                                       : MACH_SEND_NO_BUFFER;
        }
        // Another sender took the room first.
        continue;
      case EPIPE:
      case ECONNREFUSED:
      case ECONNRESET:
      case ENOTCONN:
        // The receive right is gone.
        settle(false, /*destination_dead=*/true);
        return MACH_SEND_INVALID_DEST;
      case EMSGSIZE:
        settle(false, false);
        return MACH_SEND_TOO_LARGE;
      case ENOBUFS:
      case ENOMEM:
      case ETOOMANYREFS:
        settle(false, false);
        return MACH_SEND_NO_BUFFER;
      default:
        // A socket that fails in a way no port does cannot deliver: taken
        // for dead.
        settle(false, /*destination_dead=*/true);
        return MACH_SEND_INVALID_DEST;
    }
  }
}

// Where the right behind wire descriptor i is named in a received message.
struct ArrivingReference {
  size_t offset = 0;
  bool send_once = false;
  bool known_port = false;
};

// Checks that `bytes` (`size` bytes, with `fd_count` descriptors) has the
// form SendMessage writes, and says where each descriptor's name goes.
bool ParseWire(const uint8_t* bytes,
               size_t size,
               size_t fd_count,
               ArrivingReference* references) {
  if (size < kHeaderSize || size % 4 != 0 ||
      Load32(bytes + kSizeOffset) != size) {
    return false;
  }
  const mach_msg_bits_t bits = Load32(bytes + kBitsOffset);
  auto is_send_type = [](mach_msg_type_name_t type) {
    return type == MACH_MSG_TYPE_PORT_SEND ||
           type == MACH_MSG_TYPE_PORT_SEND_ONCE;
  };
  if ((bits & ~(MACH_MSGH_BITS_REMOTE_MASK | MACH_MSGH_BITS_LOCAL_MASK |
                MACH_MSGH_BITS_COMPLEX)) ||
      !is_send_type(MACH_MSGH_BITS_LOCAL(bits)) ||
      Load32(bytes + kLocalPortOffset) != 0 ||
      Load32(bytes + kVoucherOffset) != 0) {
    return false;
  }
  SmallArray<bool, kInlineRights> used(fd_count);
  std::fill(used.data(), used.data() + fd_count, false);
  auto take = [&](size_t offset, mach_msg_type_name_t type) {
    uint32_t reference = Load32(bytes + offset);
    if (reference == kNullReference || reference == kDeadReference) {
      return true;
    }
    const bool send_once = type == MACH_MSG_TYPE_PORT_SEND_ONCE;
    const bool known_port = reference & kKnownPortFlag;
    reference &= ~kKnownPortFlag;
    if ((known_port && !send_once) || reference == 0 || reference > fd_count ||
        used[reference - 1]) {
      return false;
    }
    used[reference - 1] = true;
    references[reference - 1] = {offset, send_once, known_port};
    return true;
  };
  const mach_msg_type_name_t remote_type = MACH_MSGH_BITS_REMOTE(bits);
  if (remote_type == 0) {
    if (Load32(bytes + kRemotePortOffset) != kNullReference) {
      return false;
    }
  } else if (!is_send_type(remote_type) ||
             !take(kRemotePortOffset, remote_type)) {
    return false;
  }
  if (bits & MACH_MSGH_BITS_COMPLEX) {
    if (size < kBaseSize) {
      return false;
    }
    uint32_t count = Load32(bytes + kDescriptorCountOffset);
    if (count > (size - kBaseSize) / kDescriptorSize) {
      return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
      const size_t offset = kBaseSize + i * kDescriptorSize;
      const mach_msg_type_name_t type = bytes[offset + kDispositionOffset];
      if (bytes[offset + kTypeOffset] != MACH_MSG_PORT_DESCRIPTOR ||
          !is_send_type(type) || !take(offset, type)) {
        return false;
      }
    }
  }
  return std::all_of(used.data(), used.data() + fd_count,
                     [](bool taken) { return taken; });
}

// The descriptors that arrived with a datagram, closed when this goes unless
// taken out.
class ArrivedDescriptors {
 public:
  explicit ArrivedDescriptors(struct msghdr* header) : fds_(Count(header)) {
    platform_mach::ForEachArrivedDescriptor(
        header, [this](int fd) { fds_[count_++] = fd; });
  }
  ArrivedDescriptors(const ArrivedDescriptors&) = delete;
  ArrivedDescriptors& operator=(const ArrivedDescriptors&) = delete;
  ~ArrivedDescriptors() {
    for (size_t i = 0; i < count_; ++i) {
      if (fds_[i] >= 0) {
        close(fds_[i]);
      }
    }
  }

  size_t count() const { return count_; }

  // Enters descriptor `index` into `table`; the descriptor stays here, to be
  // closed after the lock, when the right joins an existing name.
  mach_port_name_t CopyOut(size_t index,
                           PortNameTable* table,
                           const PortNameTable::ArrivingRight& right)
      REQUIRES(table->mutex()) {
    ScopedFd fd(std::exchange(fds_[index], -1));
    mach_port_name_t name = table->CopyOutLocked(&fd, right);
    fds_[index] = fd.release();
    return name;
  }
  int get(size_t index) { return fds_[index]; }
  ScopedFd Take(size_t index) {
    return ScopedFd(std::exchange(fds_[index], -1));
  }

 private:
  static size_t Count(struct msghdr* header) {
    size_t count = 0;
    platform_mach::ForEachArrivedDescriptor(header, [&count](int) { ++count; });
    return count;
  }

  SmallArray<int, kInlineRights> fds_;
  size_t count_ = 0;
};

std::atomic<int> g_receives_in_progress{0};

class CountedReceive {
 public:
  CountedReceive() { g_receives_in_progress.fetch_add(1); }
  CountedReceive(const CountedReceive&) = delete;
  CountedReceive& operator=(const CountedReceive&) = delete;
  ~CountedReceive() { g_receives_in_progress.fetch_sub(1); }
};

mach_msg_return_t ReceiveMessage(uint8_t* buffer,
                                 mach_msg_size_t rcv_size,
                                 mach_port_name_t rcv_name,
                                 bool timed,
                                 mach_msg_timeout_t timeout) {
  const CountedReceive counted;
  PortNameTable* table = PortNameTable::Get();
  std::shared_ptr<PortReceiver> receiver = table->Receiver(rcv_name);
  if (!receiver) {
    return MACH_RCV_INVALID_NAME;
  }
  const size_t capacity =
      rcv_size >= kTrailerSize ? rcv_size - kTrailerSize : 0;
  const Deadline deadline(timed, timeout);
  for (;;) {
    if (receiver->destroyed()) {
      return MACH_RCV_PORT_DIED;
    }
    if (timed) {
      struct pollfd poll_fd = {receiver->fd(), POLLIN, 0};
      int ready = poll(&poll_fd, 1, deadline.RemainingMs());
      if (ready == 0) {
        return MACH_RCV_TIMED_OUT;
      }
      if (ready < 0) {
        continue;
      }
    }
    struct iovec iov = {buffer, capacity};
    alignas(struct cmsghdr) char control[CMSG_SPACE(kMaxRights * sizeof(int))];
    struct msghdr header = {};
    header.msg_iov = &iov;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof(control);
    ssize_t size =
        recvmsg(receiver->fd(), &header,
                MSG_TRUNC | MSG_CMSG_CLOEXEC | (timed ? MSG_DONTWAIT : 0));
    if (size < 0) {
      if (errno == EINTR || errno == EAGAIN) {
        continue;
      }
      return MACH_RCV_PORT_DIED;
    }
    // Leaving this scope releases every right the message carried unless it
    // was entered into the table.
    ArrivedDescriptors fds(&header);
    if (receiver->destroyed()) {
      return MACH_RCV_PORT_DIED;
    }
    if (size == 0 && platform_mach::HasHungUp(receiver->fd(), POLLRDHUP)) {
      // A holder of a send end shut the port down: no message can come any
      // more, so wait for the receive right's end, as for a port nobody
      // sends to, instead of failing again and again.
      return receiver->WaitForDestroy(deadline.RemainingMs())
                 ? MACH_RCV_PORT_DIED
                 : MACH_RCV_TIMED_OUT;
    }
    if (static_cast<size_t>(size) > capacity) {
      return MACH_RCV_TOO_LARGE;
    }
    const size_t fd_count = fds.count();
    SmallArray<ArrivingReference, kInlineRights> references(fd_count);
    if ((header.msg_flags & MSG_CTRUNC) ||
        !ParseWire(buffer, static_cast<size_t>(size), fd_count,
                   references.data())) {
      continue;
    }
    SmallArray<PortNameTable::ArrivingRight, kInlineRights> arriving(fd_count);
    SmallArray<bool, kInlineRights> inspected(fd_count);
    for (size_t i = 0; i < fd_count; ++i) {
      arriving[i].send_once = references[i].send_once;
      arriving[i].known_port = references[i].known_port;
      inspected[i] = PortNameTable::Inspect(fds.get(i), &arriving[i]);
    }
    if (fd_count > 0) {
      MutexLock lock(table->mutex());
      for (size_t i = 0; i < fd_count; ++i) {
        mach_port_name_t name =
            inspected[i] ? fds.CopyOut(i, table, arriving[i]) : MACH_PORT_DEAD;
        Store32(buffer + references[i].offset, name);
      }
    }
    // MACH_PORT_NULL and MACH_PORT_DEAD have the same value on the wire.
    Store32(buffer + kLocalPortOffset, rcv_name);
    mach_msg_trailer_t trailer = {MACH_MSG_TRAILER_FORMAT_0, kTrailerSize};
    memcpy(buffer + size, &trailer, sizeof(trailer));
    return MACH_MSG_SUCCESS;
  }
}

}  // namespace

namespace platform_mach {

int ReceivesInProgress() {
  return g_receives_in_progress.load();
}

}  // namespace platform_mach

mach_msg_return_t mach_msg(mach_msg_header_t* msg,
                           mach_msg_option_t option,
                           mach_msg_size_t send_size,
                           mach_msg_size_t rcv_size,
                           mach_port_name_t rcv_name,
                           mach_msg_timeout_t timeout,
                           mach_port_name_t notify) {
  if (option & MACH_SEND_MSG) {
    if (!msg) {
      return MACH_SEND_INVALID_DATA;
    }
    mach_msg_return_t result =
        SendMessage(msg, send_size, option & MACH_SEND_TIMEOUT, timeout);
    if (result != MACH_MSG_SUCCESS) {
      return result;
    }
  }
  if (option & MACH_RCV_MSG) {
    if (!msg) {
      return MACH_RCV_INVALID_DATA;
    }
    return ReceiveMessage(reinterpret_cast<uint8_t*>(msg), rcv_size, rcv_name,
                          option & MACH_RCV_TIMEOUT, timeout);
  }
  return MACH_MSG_SUCCESS;
}
