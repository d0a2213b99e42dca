// SharedFdPool: makes the shared descriptor holders of the port name table
// from blocks that it keeps. The block of a holder whose last reference went
// (on whichever thread) is kept for the next holder, so that taking a right
// in allocates nothing once the process has held as many rights at once
// before. Thread-safe.

#ifndef PLATFORM_MACH_SHARED_FD_POOL_H_
#define PLATFORM_MACH_SHARED_FD_POOL_H_

#include <stddef.h>

#include <memory>
#include <vector>

#include "base/mutex.h"
#include "base/scoped_fd.h"
#include "base/thread_annotations.h"

namespace platform_mach {

// A descriptor that a table entry shares with the operations that use it
// after the table's lock is released, so that releasing a right never closes
// a descriptor that another thread still uses.
using SharedFd = std::shared_ptr<const ScopedFd>;

class SharedFdPool {
 public:
  // At most this many blocks wait for reuse; more go back to the heap.
  static constexpr size_t kMaxSpareBlocks = 64;

  SharedFdPool();
  // Every holder that the pool made must be gone.
  ~SharedFdPool();
  SharedFdPool(const SharedFdPool&) = delete;
  SharedFdPool& operator=(const SharedFdPool&) = delete;

  // A holder of `fd`; the descriptor closes when its last reference goes.
  SharedFd Make(ScopedFd fd);

  // The blocks waiting for reuse.
  size_t SpareBlockCount() const EXCLUDES(mutex_);

 private:
  template <typename T>
  friend class SharedFdPoolAllocator;

  void* Allocate(size_t size) EXCLUDES(mutex_);
  void Deallocate(void* block, size_t size) noexcept EXCLUDES(mutex_);

  mutable Mutex mutex_;
  // Reserved to kMaxSpareBlocks, so that keeping a block never allocates.
  std::vector<void*> spare_ GUARDED_BY(mutex_);
  // The size of a holder's block, learnt from the first one: every block the
  // pool keeps has it.
  size_t block_size_ GUARDED_BY(mutex_) = 0;
};

}  // namespace platform_mach

#endif  // PLATFORM_MACH_SHARED_FD_POOL_H_
