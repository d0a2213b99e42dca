// The exported shared-memory functions of native/toolkit.h.

#include <memory>

#include "native/shared_memory/mapping_read_guard.h"
#include "native/shared_memory/pixel_rectangle.h"
#include "native/shared_memory/shared_memory_manager.h"
#include "native/toolkit.h"

int64_t open_memory(const char* name, int32_t size) {
  return SharedMemoryManager::Get()->Open(name, size);
}

void close_memory(int64_t memory_id) {
  SharedMemoryManager::Get()->Close(memory_id);
}

void update_pixels(int64_t memory_id,
                   int32_t x,
                   int32_t y,
                   int32_t width,
                   int32_t height,
                   int32_t stride,
                   uint8_t* destination) {
  // The reference keeps the mapping alive through the copy even if another
  // thread closes the id meanwhile; no lock is held while copying.
  std::shared_ptr<SharedMemorySegment> segment =
      SharedMemoryManager::Get()->GetMemory(memory_id);
  if (!segment) {
    return;
  }
  MappingReadGuard guard(*segment);
  CopyPixelRectangle(segment->GetData(), segment->GetSize(), x, y, width,
                     height, stride, destination);
}
