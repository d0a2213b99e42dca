// Test support: a writer that shrinks its shared-memory object under a
// reader of this process, before a read or at an exact point inside one.

#ifndef NATIVE_SHARED_MEMORY_TESTING_SHRINKING_WRITER_H_
#define NATIVE_SHARED_MEMORY_TESTING_SHRINKING_WRITER_H_

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/scoped_fd.h"
#include "native/shared_memory/testing/scoped_shm_object.h"

namespace native_testing {

// Cuts the object `name` to `size` bytes, as its writer would with
// ftruncate. False when it cannot.
bool ShrinkShmObject(const std::string& name, off_t size);

// Gives the `length` bytes at `offset` of the object `name` back to the
// system: they read as zeros and hold no page until written again. False
// when it cannot.
bool PunchShmHole(const std::string& name, off_t offset, off_t length);

// The first index of `copy` (frame.size() bytes) that a copy of `frame` from
// an object shrunk to `new_size` must not hold: bytes before `new_size` are
// the frame's, bytes from `zeros_from` on are 0, and bytes in between were
// either read before the object shrank (the frame's) or after (0). Nothing
// when the copy is right.
std::optional<size_t> FirstWrongByteOfShrunkCopy(
    const uint8_t* copy,
    const std::vector<uint8_t>& frame,
    size_t new_size,
    size_t zeros_from);

// How each read of a segment is tried: the object shrinks to `new_size`
// bytes before the read starts, or while it runs (when the read first
// reaches ShrinkableFrame::kTrigger).
struct ShrinkCase {
  const char* what;
  off_t new_size;
  bool during;
};

// A frame of ShrinkableFrame's size cut to nothing and to a size inside a
// row (not on a page boundary), each before and during the read.
inline constexpr ShrinkCase kShrinkCases[] = {
    {"to 0 before the read", 0, false},
    {"inside a row before the read", 5 * 1024 + 300, false},
    {"to 0 during the read", 0, true},
    {"inside a row during the read", 5 * 1024 + 300, true},
};

// A segment's object for the shrink cases: 48 rows of 256 pixels (12 pages
// of 4 KiB), holding CountingBytes except for the page at kTrigger, a hole
// that reads as zeros.
class ShrinkableFrame {
 public:
  static constexpr int32_t kWidth = 256;
  static constexpr int32_t kHeight = 48;
  static constexpr int32_t kSize = kWidth * kHeight * 4;
  static constexpr size_t kTrigger = 8 * 4096;

  explicit ShrinkableFrame(const std::string& tag);

  bool created() const { return created_; }
  const ScopedShmObject& object() const { return object_; }
  // What the object holds before it shrinks.
  const std::vector<uint8_t>& bytes() const { return object_.bytes(); }
  // The first byte that a copy of the whole frame read under `shrink` must
  // not hold; see FirstWrongByteOfShrunkCopy. A read during the shrink may
  // have read any byte past the new end before the object shrank (a copy
  // need not read in order).
  std::optional<size_t> FirstWrongByte(const uint8_t* copy,
                                       const ShrinkCase& shrink) const;

 private:
  ScopedShmObject object_;
  bool created_;
};

// Shrinks the object `name` to `new_size` bytes at the moment a thread of
// this process first reads the page at byte `trigger` of the `length` bytes
// at `mapping` (this process's mapping of the object), then lets that read
// go on: "during a read" as an exact point, not a race. The trigger page
// must be a hole of the object (PunchShmHole), since the first read of a
// hole is what a userfaultfd reports; `mapping` must be page-aligned and
// `trigger` below `length`. Pages of the object that are not holes are read
// undisturbed. A thread of the holder's handles the reports until the holder
// goes.
class ShrinkOnTouch {
 public:
  ShrinkOnTouch(const std::string& name,
                uint8_t* mapping,
                size_t length,
                size_t trigger,
                off_t new_size);
  ShrinkOnTouch(const ShrinkOnTouch&) = delete;
  ShrinkOnTouch& operator=(const ShrinkOnTouch&) = delete;
  ~ShrinkOnTouch();

  // False when the watch could not be set up (no userfaultfd here, or the
  // object cannot be opened); nothing is watched then.
  bool armed() const { return armed_; }
  // Whether the trigger page was read and the object shrunk.
  bool shrunk() const { return shrunk_.load(); }

 private:
  void HandleFaults();

  ScopedFd object_;
  ScopedFd faults_;
  ScopedFd stop_;
  uintptr_t trigger_page_ = 0;
  size_t page_size_ = 0;
  off_t new_size_ = 0;
  bool armed_ = false;
  std::atomic<bool> shrunk_{false};
  std::thread thread_;
};

}  // namespace native_testing

#endif  // NATIVE_SHARED_MEMORY_TESTING_SHRINKING_WRITER_H_
