// The buffers that hold the copies of one view's shared-memory frames,
// recycled once the image that showed a frame lets go of its buffer.
//
// A buffer of a frame's size is tens of megabytes. Freed and allocated again
// each frame, it comes back from the kernel on most threads (glibc returns
// the memory of other threads' heaps, and blocks of this size are mapped
// afresh), and the copy then page-faults through all of it. A view's frames
// keep their size, so the buffer that the previous frame's image gave back
// is the one the next frame needs.

#ifndef NATIVE_VIEWS_FRAME_BUFFER_POOL_H_
#define NATIVE_VIEWS_FRAME_BUFFER_POOL_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "base/mutex.h"
#include "base/thread_annotations.h"

class FrameBufferPool;

// One page-aligned heap buffer of a fixed size and the pool it returns to.
// Move-free: it is handed around by unique_ptr and, while an image shows it,
// as the data provider's info pointer.
class FrameBuffer {
 public:
  FrameBuffer(const FrameBuffer&) = delete;
  FrameBuffer& operator=(const FrameBuffer&) = delete;
  ~FrameBuffer();

  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  friend class FrameBufferPool;
  FrameBuffer(uint8_t* data, size_t size, std::weak_ptr<FrameBufferPool> pool);

  uint8_t* const data_;
  const size_t size_;
  const std::weak_ptr<FrameBufferPool> pool_;
};

// Thread-safe: buffers are taken on the presenting thread and come back on
// whichever thread releases the image (the presenting thread when the next
// frame replaces it, the main thread when the view's layer goes).
class FrameBufferPool : public std::enable_shared_from_this<FrameBufferPool> {
 public:
  // How many returned buffers the pool keeps: the one the next frame takes,
  // and one more for a frame that is still held elsewhere a while.
  static constexpr size_t kMaxIdle = 2;

  static std::shared_ptr<FrameBufferPool> Create();
  FrameBufferPool(const FrameBufferPool&) = delete;
  FrameBufferPool& operator=(const FrameBufferPool&) = delete;
  ~FrameBufferPool();

  // A buffer of exactly `size` bytes (more than 0): the one returned last of
  // that size when the pool keeps one, else a new one; the pool frees the
  // buffers it keeps of other sizes. Null when a new one cannot be
  // allocated. Its contents are whatever it held before.
  std::unique_ptr<FrameBuffer> Take(size_t size) EXCLUDES(mutex_);

  // Gives `buffer` back to the pool it was taken from, which keeps it for a
  // later Take, or frees it when that pool is gone or already keeps
  // kMaxIdle. Null-safe.
  static void Return(std::unique_ptr<FrameBuffer> buffer);

  // How many returned buffers the pool keeps now.
  size_t IdleCount() const EXCLUDES(mutex_);

 private:
  FrameBufferPool();
  void Keep(std::unique_ptr<FrameBuffer> buffer) EXCLUDES(mutex_);

  mutable Mutex mutex_;
  // The most recently returned last.
  std::vector<std::unique_ptr<FrameBuffer>> idle_ GUARDED_BY(mutex_);
};

#endif  // NATIVE_VIEWS_FRAME_BUFFER_POOL_H_
