// The process-wide owner of every shared-memory segment that the toolkit
// opened, keyed by memory id.

#ifndef NATIVE_SHARED_MEMORY_SHARED_MEMORY_MANAGER_H_
#define NATIVE_SHARED_MEMORY_SHARED_MEMORY_MANAGER_H_

#include <stdint.h>

#include <atomic>
#include <memory>
#include <unordered_map>

#include "base/thread_annotations.h"
#include "native/shared_memory/recursive_mutex.h"
#include "native/shared_memory/shared_memory_segment.h"
#include "native/toolkit_export.h"

// The last memory id handed out; ids start at 1, grow by one and are never
// reused, so 0 always means "nothing was opened".
extern std::atomic<int64_t> g_last_memory_id;

// Every operation may be called from any thread. The manager holds one
// reference per open id; GetMemory() hands out more, which a reader keeps for
// one operation so that a concurrent Close() cannot unmap the pixels under
// it. The last reference, wherever it is dropped, unmaps the segment, closes
// it and removes its name.
class TOOLKIT_EXPORT SharedMemoryManager {
 public:
  // The process-wide instance, built on the first call and never destroyed.
  static SharedMemoryManager* Get();

  SharedMemoryManager();
  SharedMemoryManager(const SharedMemoryManager&) = delete;
  SharedMemoryManager& operator=(const SharedMemoryManager&) = delete;
  ~SharedMemoryManager();

  // Opens and maps the existing object `name` with `size` bytes and returns
  // its new memory id; 0 when `name` is null, when opening or mapping fails,
  // or when the object is shorter than `size` (no id is consumed then). The
  // system calls run without the lock.
  int64_t Open(const char* name, int size);
  // Forgets `id`; nothing for an unknown id.
  void Close(int64_t id);
  // A new reference to the segment of `id`, null for an unknown id.
  std::shared_ptr<SharedMemorySegment> GetMemory(int64_t id);

 private:
  const std::unique_ptr<RecursiveMutex> mutex;
  std::unordered_map<int64_t, std::shared_ptr<SharedMemorySegment>> segments
      GUARDED_BY(mutex);
};

#endif  // NATIVE_SHARED_MEMORY_SHARED_MEMORY_MANAGER_H_
