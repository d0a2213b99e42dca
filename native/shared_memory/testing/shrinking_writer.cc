/*
 * Shrinks a shared-memory object under a reader, either at once with ftruncate() or at the moment
 * the reader first touches a chosen page. For the second way a userfaultfd watches the mapping for
 * missing pages, and a thread of ShrinkOnTouch answers its reports: the trigger page's report cuts
 * the object before the reader is woken, while other holes are filled with zeros. The trigger page
 * has to be a hole, which is why ShrinkableFrame punches one. FirstWrongByteOfShrunkCopy then
 * judges the bytes the reader got.
 */
#include "native/shared_memory/testing/shrinking_writer.h"

#include <fcntl.h>
#include <linux/userfaultfd.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

namespace native_testing {

namespace {

ScopedFd OpenObject(const std::string& name) {
  return ScopedFd(shm_open(name.c_str(), O_RDWR, 0));
}

// The reads watched are user-space reads, which an unprivileged process may
// watch where the system allows userfaultfd at all; kernels before 5.11 do
// not know the flag.
ScopedFd OpenUserfaultfd() {
  // O_NONBLOCK is needed by HandleFaults(): without it poll() reports an error on a userfaultfd,
  // and a read with nothing pending would block.
  constexpr int kFlags = O_CLOEXEC | O_NONBLOCK;
  const int fd =
      static_cast<int>(syscall(SYS_userfaultfd, kFlags | UFFD_USER_MODE_ONLY));
  return ScopedFd(
      fd != -1 ? fd : static_cast<int>(syscall(SYS_userfaultfd, kFlags)));
}

}  // namespace

bool ShrinkShmObject(const std::string& name, off_t size) {
  ScopedFd object = OpenObject(name);
  return object.is_valid() && ftruncate(object.get(), size) == 0;
}

bool PunchShmHole(const std::string& name, off_t offset, off_t length) {
  ScopedFd object = OpenObject(name);
  return object.is_valid() &&
         fallocate(object.get(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE,
                   offset, length) == 0;
}

std::optional<size_t> FirstWrongByteOfShrunkCopy(
    const uint8_t* copy,
    const std::vector<uint8_t>& frame,
    size_t new_size,
    size_t zeros_from) {
  for (size_t i = 0; i < frame.size(); ++i) {
    const bool right = i < new_size     ? copy[i] == frame[i]
                       : i < zeros_from ? copy[i] == frame[i] || copy[i] == 0
                                        : copy[i] == 0;
    if (!right) {
      return i;
    }
  }
  return std::nullopt;
}

namespace {

std::vector<uint8_t> FrameWithHole() {
  std::vector<uint8_t> bytes = CountingBytes(ShrinkableFrame::kSize);
  // The expected bytes must show zeros where the page is punched out later, or bytes() would not
  // match what a reader sees.
  std::fill_n(bytes.begin() + ShrinkableFrame::kTrigger, 4096, 0);
  return bytes;
}

}  // namespace

ShrinkableFrame::ShrinkableFrame(const std::string& tag)
    : object_(tag, FrameWithHole()),
      created_(object_.created() &&
               PunchShmHole(object_.name(), kTrigger, 4096)) {}

std::optional<size_t> ShrinkableFrame::FirstWrongByte(
    const uint8_t* copy,
    const ShrinkCase& shrink) const {
  const size_t new_size = static_cast<size_t>(shrink.new_size);
  // For a new size of 5420, a shrink before the read demands zeros from byte 5420 on; a shrink
  // during it accepts the frame's byte or 0 from there to the end.
  return FirstWrongByteOfShrunkCopy(copy, bytes(), new_size,
                                    shrink.during ? bytes().size() : new_size);
}

ShrinkOnTouch::ShrinkOnTouch(const std::string& name,
                             uint8_t* mapping,
                             size_t length,
                             size_t trigger,
                             off_t new_size)
    : object_(OpenObject(name)),
      faults_(OpenUserfaultfd()),
      stop_(eventfd(0, EFD_CLOEXEC)),
      page_size_(static_cast<size_t>(sysconf(_SC_PAGESIZE))),
      new_size_(new_size) {
  if (!object_.is_valid() || !faults_.is_valid() || !stop_.is_valid()) {
    return;
  }
  // The kernel wants this handshake before it accepts any other request on the descriptor.
  uffdio_api api = {};
  api.api = UFFD_API;
  if (ioctl(faults_.get(), UFFDIO_API, &api) != 0) {
    return;
  }
  uffdio_register watch = {};
  watch.range.start = reinterpret_cast<uintptr_t>(mapping);
  // The kernel registers whole pages only, so the length is rounded up: with 4096-byte pages, 5000
  // becomes 8192.
  watch.range.len = (length + page_size_ - 1) & ~(page_size_ - 1);
  watch.mode = UFFDIO_REGISTER_MODE_MISSING;
  if (ioctl(faults_.get(), UFFDIO_REGISTER, &watch) != 0) {
    return;
  }
  trigger_page_ = (reinterpret_cast<uintptr_t>(mapping) + trigger) &
                  ~(uintptr_t{page_size_} - 1);
  // The thread starts last, so it sees the trigger page and the other members already set without
  // needing a lock.
  armed_ = true;
  thread_ = std::thread([this] { HandleFaults(); });
}

ShrinkOnTouch::~ShrinkOnTouch() {
  if (thread_.joinable()) {
    const uint64_t one = 1;
    // The counter is never read back, so stop_ stays readable and the thread sees it at its next
    // poll(). The join must come before the descriptors the thread uses are closed.
    static_cast<void>(write(stop_.get(), &one, sizeof(one)));
    thread_.join();
  }
  // Closing the userfaultfd ends the watch and wakes any reader still
  // waiting on it.
}

void ShrinkOnTouch::HandleFaults() {
  for (;;) {
    pollfd fds[] = {{faults_.get(), POLLIN, 0}, {stop_.get(), POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN)) {
      return;
    }
    uffd_msg message;
    if (read(faults_.get(), &message, sizeof(message)) !=
        static_cast<ssize_t>(sizeof(message))) {
      continue;
    }
    if (message.event != UFFD_EVENT_PAGEFAULT) {
      continue;
    }
    const uintptr_t page =
        message.arg.pagefault.address & ~(uintptr_t{page_size_} - 1);
    uffdio_range range = {page, page_size_};
    if (page == trigger_page_ && !shrunk_.load()) {
      // The reader waits in the kernel meanwhile; woken, it retries the read
      // of a page that is now past the object's end.
      shrunk_.store(ftruncate(object_.get(), new_size_) == 0);
      ioctl(faults_.get(), UFFDIO_WAKE, &range);
      continue;
    }
    // Another hole: it reads as zeros, as it would unwatched.
    uffdio_zeropage zero = {};
    zero.range = range;
    // On success this also wakes the reader. On failure, for instance because the page is already
    // filled or now lies past the end, the reader would stay blocked without the explicit wake.
    if (ioctl(faults_.get(), UFFDIO_ZEROPAGE, &zero) != 0) {
      ioctl(faults_.get(), UFFDIO_WAKE, &range);
    }
  }
}

}  // namespace native_testing
