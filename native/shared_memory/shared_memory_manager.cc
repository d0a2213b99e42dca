/*
 * Keeps opened segments in a map from id to shared reference. Open stores a segment only once it
 * is mapped, and GetMemory copies the reference under the lock that Close erases under, so a
 * caller gets a mapped segment or null.
 */
#include "native/shared_memory/shared_memory_manager.h"

#include <string>
#include <utility>

#include "base/no_destructor.h"

std::atomic<int64_t> g_last_memory_id{0};

SharedMemoryManager* SharedMemoryManager::Get() {
  static NoDestructor<SharedMemoryManager> instance;
  return instance.get();
}

SharedMemoryManager::SharedMemoryManager() : mutex(CreateRecursiveMutex()) {
  segments.max_load_factor(1.0f);
}

SharedMemoryManager::~SharedMemoryManager() = default;

int64_t SharedMemoryManager::Open(const char* name, int size) {
  if (!name) {
    return 0;
  }
  std::shared_ptr<SharedMemorySegment> segment = OpenSharedMemorySegment(
      std::string(name), size, /*error=*/nullptr, /*unlink_on_close=*/true);
  if (!segment) {
    return 0;
  }
  RecursiveMutexLock lock(mutex.get());
  // fetch_add returns the old value, so the first id is 0 + 1 = 1.
  int64_t id = g_last_memory_id.fetch_add(1) + 1;
  segments.emplace(id, std::move(segment));
  return id;
}

void SharedMemoryManager::Close(int64_t id) {
  RecursiveMutexLock lock(mutex.get());
  // If this was the last reference, the segment is unmapped and unlinked here, with the lock held.
  segments.erase(id);
}

std::shared_ptr<SharedMemorySegment> SharedMemoryManager::GetMemory(
    int64_t id) {
  RecursiveMutexLock lock(mutex.get());
  auto it = segments.find(id);
  return it == segments.end() ? nullptr : it->second;
}
