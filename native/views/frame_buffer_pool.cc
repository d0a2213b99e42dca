#include "native/views/frame_buffer_pool.h"

#include <stdlib.h>

#include <utility>

namespace {

// A page, so that the copy's destination sits where its source (a mapping)
// does within a page and a cache line.
constexpr size_t kAlignment = 4096;

}  // namespace

FrameBuffer::FrameBuffer(uint8_t* data,
                         size_t size,
                         std::weak_ptr<FrameBufferPool> pool)
    : data_(data), size_(size), pool_(std::move(pool)) {}

FrameBuffer::~FrameBuffer() {
  free(data_);
}

std::shared_ptr<FrameBufferPool> FrameBufferPool::Create() {
  return std::shared_ptr<FrameBufferPool>(new FrameBufferPool());
}

FrameBufferPool::FrameBufferPool() = default;

FrameBufferPool::~FrameBufferPool() = default;

std::unique_ptr<FrameBuffer> FrameBufferPool::Take(size_t size) {
  std::vector<std::unique_ptr<FrameBuffer>> other_sizes;
  {
    MutexLock lock(&mutex_);
    for (auto it = idle_.rbegin(); it != idle_.rend(); ++it) {
      if ((*it)->size() == size) {
        std::unique_ptr<FrameBuffer> buffer = std::move(*it);
        idle_.erase(std::next(it).base());
        return buffer;
      }
    }
    // The view's frames changed size: the kept buffers are freed below,
    // outside the lock.
    other_sizes.swap(idle_);
  }
  void* data = nullptr;
  if (size == 0 || posix_memalign(&data, kAlignment, size) != 0) {
    return nullptr;
  }
  return std::unique_ptr<FrameBuffer>(
      new FrameBuffer(static_cast<uint8_t*>(data), size, weak_from_this()));
}

void FrameBufferPool::Return(std::unique_ptr<FrameBuffer> buffer) {
  if (!buffer) {
    return;
  }
  if (std::shared_ptr<FrameBufferPool> pool = buffer->pool_.lock()) {
    pool->Keep(std::move(buffer));
  }
}

void FrameBufferPool::Keep(std::unique_ptr<FrameBuffer> buffer) {
  std::unique_ptr<FrameBuffer> dropped;
  MutexLock lock(&mutex_);
  if (idle_.size() >= kMaxIdle) {
    // Freed after the lock is released, as it is declared first.
    dropped = std::move(idle_.front());
    idle_.erase(idle_.begin());
  }
  idle_.push_back(std::move(buffer));
}

size_t FrameBufferPool::IdleCount() const {
  MutexLock lock(&mutex_);
  return idle_.size();
}
