/*
 * Recycles the single block in which std::allocate_shared places a descriptor holder together with
 * its reference counts. Make passes an allocator that points back at the pool, so the block is
 * drawn through Allocate and comes back through Deallocate once the last reference goes. One mutex
 * guards both the list of spare blocks and the one block size that the list accepts. The allocator
 * kept with each holder has the pool's plain address, so the pool must outlive its holders.
 */
#include "platform/mach/shared_fd_pool.h"

#include <new>
#include <utility>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SHARED_FD_POOL_POISONS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SHARED_FD_POOL_POISONS 1
#endif
#if defined(SHARED_FD_POOL_POISONS)
#include <sanitizer/asan_interface.h>
#endif

namespace platform_mach {

namespace {

// A kept block is off limits until it is handed out again, so that
// AddressSanitizer still reports a use of a holder after its last release.
void Poison(void* block, size_t size) {
#if defined(SHARED_FD_POOL_POISONS)
  ASAN_POISON_MEMORY_REGION(block, size);
#else
  (void)block;
  (void)size;
#endif
}

void Unpoison(void* block, size_t size) {
#if defined(SHARED_FD_POOL_POISONS)
  ASAN_UNPOISON_MEMORY_REGION(block, size);
#else
  (void)block;
  (void)size;
#endif
}

}  // namespace

// The allocator of a holder's block (the holder and its counts, in one):
// the pool's blocks in place of the heap's.
template <typename T>
class SharedFdPoolAllocator {
 public:
  using value_type = T;

  explicit SharedFdPoolAllocator(SharedFdPool* pool) : pool_(pool) {}
  // std::allocate_shared rebinds the allocator to its own type for holder plus counts. The
  // conversion carries the pool over, and sizeof(T) in allocate is then the size of the whole
  // block.
  template <typename U>
  SharedFdPoolAllocator(const SharedFdPoolAllocator<U>& other)
      : pool_(other.pool_) {}

  T* allocate(size_t count) {
    return static_cast<T*>(pool_->Allocate(count * sizeof(T)));
  }
  void deallocate(T* block, size_t count) noexcept {
    pool_->Deallocate(block, count * sizeof(T));
  }

  friend bool operator==(const SharedFdPoolAllocator& a,
                         const SharedFdPoolAllocator& b) {
    return a.pool_ == b.pool_;
  }

 private:
  template <typename U>
  friend class SharedFdPoolAllocator;

  SharedFdPool* pool_;
};

SharedFdPool::SharedFdPool() {
  MutexLock lock(&mutex_);
  spare_.reserve(kMaxSpareBlocks);
}

SharedFdPool::~SharedFdPool() {
  MutexLock lock(&mutex_);
  for (void* block : spare_) {
    // The heap must get the block back addressable, as it was when operator new returned it.
    Unpoison(block, block_size_);
    ::operator delete(block);
  }
}

SharedFd SharedFdPool::Make(ScopedFd fd) {
  return std::allocate_shared<const ScopedFd>(
      SharedFdPoolAllocator<ScopedFd>(this), std::move(fd));
}

size_t SharedFdPool::SpareBlockCount() const {
  MutexLock lock(&mutex_);
  return spare_.size();
}

void* SharedFdPool::Allocate(size_t size) {
  {
    MutexLock lock(&mutex_);
    // Zero means that no block was requested yet. A request of any other size than the first goes
    // to the heap, here and in Deallocate.
    if (block_size_ == 0) {
      block_size_ = size;
    }
    if (size == block_size_ && !spare_.empty()) {
      void* block = spare_.back();
      spare_.pop_back();
      Unpoison(block, size);
      return block;
    }
  }
  return ::operator new(size);
}

void SharedFdPool::Deallocate(void* block, size_t size) noexcept {
  {
    MutexLock lock(&mutex_);
    // With 63 spares this block becomes the 64th; with 64 it goes to the heap. Staying within the
    // reserved capacity also keeps push_back from throwing in this noexcept function.
    if (size == block_size_ && spare_.size() < kMaxSpareBlocks) {
      Poison(block, size);
      spare_.push_back(block);
      return;
    }
  }
  ::operator delete(block);
}

}  // namespace platform_mach
