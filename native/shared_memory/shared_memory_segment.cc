#include "native/shared_memory/shared_memory_segment.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "native/shared_memory/mapping_read_guard.h"

namespace {

constexpr uint16_t kSegmentMode = 0600;

// The payload length word of the header layout.
int32_t PayloadLength(const uint8_t* header) {
  int32_t length;
  memcpy(&length, header + 4, sizeof(length));
  return length;
}

// Whether the object behind `fd` has at least `length` bytes; when not, the
// reason goes through `failure`.
bool HoldsAtLeast(int fd, size_t length, int* failure) {
  struct stat status;
  if (fstat(fd, &status) != 0) {
    *failure = errno;
    return false;
  }
  if (static_cast<uint64_t>(status.st_size) < length) {
    *failure = EINVAL;
    return false;
  }
  return true;
}

}  // namespace

SharedMemorySegment::SharedMemorySegment(std::string name,
                                         int32_t size,
                                         bool unlink_on_close)
    : name(std::move(name)), size(size), unlink_on_close(unlink_on_close) {}

SharedMemorySegment::~SharedMemorySegment() {
  Close();
}

int32_t SharedMemorySegment::GetSize() const {
  return size;
}

std::string SharedMemorySegment::GetName() const {
  return name;
}

void SharedMemorySegment::GetHeaderAndPayload(HeaderAndPayload* out) const {
  out->header = mapping;
  out->payload = mapping ? mapping + kHeaderSize : nullptr;
}

void SharedMemorySegment::WriteHeaderAndPayload(const HeaderAndPayload& in) {
  if (!mapping || size < kHeaderSize) {
    return;
  }
  memcpy(mapping, in.header, kHeaderSize);
  int32_t length = std::clamp(PayloadLength(in.header), 0, size - kHeaderSize);
  if (length > 0) {
    memcpy(mapping + kHeaderSize, in.payload, length);
  }
}

uint8_t* SharedMemorySegment::GetData() const {
  return mapping;
}

void SharedMemorySegment::Close() {
  if (mapping) {
    munmap(mapping, static_cast<size_t>(size));
    mapping = nullptr;
  }
  if (fd != kNoDescriptor) {
    close(fd);
    if (unlink_on_close) {
      shm_unlink(name.c_str());
    }
    fd = kNoDescriptor;
  }
}

bool SharedMemorySegment::Create(int* error) {
  return OpenWithFlags(O_RDWR | O_CREAT | O_CLOEXEC, kSegmentMode, error);
}

bool SharedMemorySegment::Open(int* error) {
  return OpenWithFlags(O_RDWR | O_CLOEXEC, kSegmentMode, error);
}

bool SharedMemorySegment::OpenWithFlags(int flags, uint16_t mode, int* error) {
  // Opening again would lose the descriptor, and closing first would unmap
  // pixels that readers may be copying.
  if (fd != kNoDescriptor || mapping) {
    if (error) {
      *error = EBUSY;
    }
    return false;
  }
  // The size widens with its sign: a negative size becomes a length that
  // mmap refuses.
  const size_t length = static_cast<size_t>(static_cast<ssize_t>(size));
  int failure = 0;
  fd = shm_open(name.c_str(), flags & ~O_CLOEXEC, mode);
  if (fd == -1) {
    failure = errno;
    fd = kNoDescriptor;
  } else if ((flags & O_CREAT) &&
             ftruncate(fd, static_cast<off_t>(length)) != 0) {
    failure = errno;
  } else if (!HoldsAtLeast(fd, length, &failure)) {
    // Pages of the mapping past the object's end would fault (SIGBUS) on
    // the first read: the size the caller gave must really be there.
  } else {
    InstallMappingReadFaultHandler();
    void* address =
        mmap(nullptr, length, kMappingProtection, MAP_SHARED, fd, 0);
    if (address == MAP_FAILED) {
      failure = errno;
    } else {
      mapping = static_cast<uint8_t*>(address);
      return true;
    }
  }
  Close();
  if (error) {
    *error = failure;
  }
  return false;
}

bool SharedMemorySegment::MarkShrunk() {
  return !shrunk.exchange(true);
}

std::unique_ptr<SharedMemorySegment> OpenSharedMemorySegment(
    std::string name,
    int32_t size,
    int* error,
    bool unlink_on_close) {
  auto segment = std::make_unique<SharedMemorySegment>(std::move(name), size,
                                                       unlink_on_close);
  if (!segment->Open(error)) {
    return nullptr;
  }
  return segment;
}
