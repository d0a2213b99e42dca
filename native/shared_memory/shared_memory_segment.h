// One named POSIX shared-memory object, opened read/write and mapped shared.

#ifndef NATIVE_SHARED_MEMORY_SHARED_MEMORY_SEGMENT_H_
#define NATIVE_SHARED_MEMORY_SHARED_MEMORY_SEGMENT_H_

#include <stdint.h>

#include <sys/mman.h>

#include <atomic>
#include <memory>
#include <string>

// The two halves of the optional header layout: a 16-byte header at offset 0
// whose signed 32-bit word at offset 4 is the payload's length, and the
// payload from offset 16. Non-owning. Frames never use this layout: their
// pixels start at the first byte of the mapping.
struct HeaderAndPayload {
  uint8_t* header = nullptr;
  uint8_t* payload = nullptr;
};

// A segment is made not open. Open() or Create() make it open and mapped
// (and refuse while it is open); Close() makes it not open again (and may be
// followed by another Open());
// destroying it closes it. Not thread-safe: readers on several threads share
// one only through GetData(), which stays valid while they hold a reference.
class SharedMemorySegment {
 public:
  static constexpr int32_t kNoDescriptor = -1;
  static constexpr int32_t kHeaderSize = 16;
  // How the object is mapped: shared, readable and writable.
  static constexpr int kMappingProtection = PROT_READ | PROT_WRITE;

  SharedMemorySegment(std::string name, int32_t size, bool unlink_on_close);
  SharedMemorySegment(const SharedMemorySegment&) = delete;
  SharedMemorySegment& operator=(const SharedMemorySegment&) = delete;
  virtual ~SharedMemorySegment();

  // The length given at construction.
  virtual int32_t GetSize() const;
  virtual std::string GetName() const;
  // Points `out` at offsets 0 and 16 of the mapping; both null when the
  // segment is not mapped.
  virtual void GetHeaderAndPayload(HeaderAndPayload* out) const;
  // Copies the 16 header bytes to offset 0, then the payload, whose length is
  // the header's word at offset 4, to offset 16. Never writes outside the
  // mapping: a payload that does not fit is cut at the segment's end, a
  // negative length copies no payload, and a segment too small for the header
  // is left alone.
  virtual void WriteHeaderAndPayload(const HeaderAndPayload& in);
  // First byte of the mapping, null when not mapped.
  virtual uint8_t* GetData() const;
  // Unmaps, closes, and with unlink_on_close removes the name. The results of
  // these calls are not checked.
  virtual void Close();
  // Creates the object when missing, sets its length to the size and maps it.
  virtual bool Create(int* error);
  // Opens the existing object (never creates one) and maps it. An object
  // shorter than the size is refused (EINVAL): reading the part of the
  // mapping past its end would crash the process.
  virtual bool Open(int* error);

  // shm_open (flags without O_CLOEXEC, which shm_open always implies),
  // ftruncate when O_CREAT is given, a check that the object holds the size,
  // then mmap; the first mapping of the process installs the SIGBUS handler
  // of mapping_read_guard.h, which reads guarded by MappingReadGuard rely on
  // when a writer shrinks the object later. On failure closes what it
  // opened, stores the failing call's errno through a non-null `error` and
  // returns false. A segment that is already open is refused with EBUSY and
  // stays open as it was; Close() first to open it again.
  bool OpenWithFlags(int flags, uint16_t mode, int* error);

  // True on the first call only: whoever saw the object shrunk under a read
  // reports it, once for the segment. Any thread.
  bool MarkShrunk();

 private:
  int32_t fd = kNoDescriptor;
  std::string name;
  int32_t size;
  uint8_t* mapping = nullptr;
  bool unlink_on_close;
  std::atomic<bool> shrunk{false};
};

// A segment of `name` opened (not created) and mapped, or null; on failure
// the errno of the failing call goes through a non-null `error`.
std::unique_ptr<SharedMemorySegment> OpenSharedMemorySegment(
    std::string name,
    int32_t size,
    int* error,
    bool unlink_on_close);

#endif  // NATIVE_SHARED_MEMORY_SHARED_MEMORY_SEGMENT_H_
