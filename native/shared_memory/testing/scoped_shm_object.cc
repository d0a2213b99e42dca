/*
 * Creates named shared-memory objects with known contents for tests and removes the names again.
 * The holder picks a fresh name, copies the bytes and only then creates the object, since creation
 * reads both members. No descriptor or mapping is kept afterwards, so the object lives on through
 * its name until the destructor unlinks it.
 */
#include "native/shared_memory/testing/scoped_shm_object.h"

#include <fcntl.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>

namespace native_testing {

std::string UniqueShmName(const std::string& tag) {
  static std::atomic<int> counter{0};
  return "/toolkit-test-" + std::to_string(getpid()) + "-" + tag + "-" +
         std::to_string(counter++);
}

bool ShmObjectExists(const std::string& name) {
  int fd = shm_open(name.c_str(), O_RDONLY, 0);
  if (fd == -1) {
    return false;
  }
  close(fd);
  return true;
}

bool CreateShmObject(const std::string& name,
                     const std::vector<uint8_t>& bytes) {
  int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  if (fd == -1) {
    return false;
  }
  bool ok = ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
  // mmap() refuses a length of 0, so an empty object skips the copy.
  if (ok && !bytes.empty()) {
    void* mapping =
        mmap(nullptr, bytes.size(), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ok = mapping != MAP_FAILED;
    if (ok) {
      memcpy(mapping, bytes.data(), bytes.size());
      munmap(mapping, bytes.size());
    }
  }
  close(fd);
  if (!ok) {
    // O_EXCL above made an existing name a failure, so this removes only an object created by this
    // call.
    shm_unlink(name.c_str());
  }
  return ok;
}

std::vector<uint8_t> CountingBytes(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) {
    // Index 250 gives 251 and index 251 gives 1 again. As 251 does not divide 4096, neighbouring
    // pages differ.
    bytes[i] = static_cast<uint8_t>(1 + i % 251);
  }
  return bytes;
}

ScopedShmObject::ScopedShmObject(const std::string& tag,
                                 const std::vector<uint8_t>& bytes)
    : name_(UniqueShmName(tag)),
      bytes_(bytes),
      created_(CreateShmObject(name_, bytes_)) {}

ScopedShmObject::~ScopedShmObject() {
  shm_unlink(name_.c_str());
}

}  // namespace native_testing
