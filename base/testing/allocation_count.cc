#include "base/testing/allocation_count.h"

#include <stdint.h>
#include <stdlib.h>

#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define COUNT_WITH_SANITIZER_HOOK 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define COUNT_WITH_SANITIZER_HOOK 1
#endif

#if defined(COUNT_WITH_SANITIZER_HOOK)
#include <sanitizer/allocator_interface.h>
#endif

namespace {

// Volatile: the optimiser may take the sanitizer's allocation functions for
// ones that touch no memory of the program, and would then reuse a count
// read before an allocation.
thread_local volatile int64_t t_allocations = 0;

#if defined(COUNT_WITH_SANITIZER_HOOK)

void OnAllocation(const volatile void*, size_t) {
  t_allocations = t_allocations + 1;
}
void OnFree(const volatile void*) {}

// Installed before main() runs.
const bool g_hook_installed =
    __sanitizer_install_malloc_and_free_hooks(OnAllocation, OnFree) != 0;

#else

const bool g_hook_installed = true;

// Null when there is no memory; the throwing forms throw then.
void* TryAllocate(size_t size) {
  t_allocations = t_allocations + 1;
  return malloc(size ? size : 1);
}

void* TryAllocateAligned(size_t size, std::align_val_t alignment) {
  t_allocations = t_allocations + 1;
  const size_t align = static_cast<size_t>(alignment);
  // aligned_alloc wants a multiple of the alignment.
  return aligned_alloc(align, (size + align - 1) / align * align);
}

void* OrThrow(void* memory) {
  if (!memory) {
    throw std::bad_alloc();
  }
  return memory;
}

#endif

}  // namespace

namespace base_testing {

AllocationCount::AllocationCount() : start_(t_allocations) {}

int64_t AllocationCount::Get() const {
  return t_allocations - start_;
}

bool AllocationHookInstalled() {
  return g_hook_installed;
}

}  // namespace base_testing

#if !defined(COUNT_WITH_SANITIZER_HOOK)

// Every replaceable form, so that no allocation escapes the count and every
// block goes back to the allocator it came from.
void* operator new(size_t size) {
  return OrThrow(TryAllocate(size));
}
void* operator new[](size_t size) {
  return OrThrow(TryAllocate(size));
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return TryAllocate(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return TryAllocate(size);
}
void* operator new(size_t size, std::align_val_t alignment) {
  return OrThrow(TryAllocateAligned(size, alignment));
}
void* operator new[](size_t size, std::align_val_t alignment) {
  return OrThrow(TryAllocateAligned(size, alignment));
}
void* operator new(size_t size,
                   std::align_val_t alignment,
                   const std::nothrow_t&) noexcept {
  return TryAllocateAligned(size, alignment);
}
void* operator new[](size_t size,
                     std::align_val_t alignment,
                     const std::nothrow_t&) noexcept {
  return TryAllocateAligned(size, alignment);
}
void operator delete(void* memory) noexcept {
  free(memory);
}
void operator delete[](void* memory) noexcept {
  free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
  free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
  free(memory);
}
void operator delete(void* memory, size_t) noexcept {
  free(memory);
}
void operator delete[](void* memory, size_t) noexcept {
  free(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept {
  free(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept {
  free(memory);
}
void operator delete(void* memory,
                     std::align_val_t,
                     const std::nothrow_t&) noexcept {
  free(memory);
}
void operator delete[](void* memory,
                       std::align_val_t,
                       const std::nothrow_t&) noexcept {
  free(memory);
}
void operator delete(void* memory, size_t, std::align_val_t) noexcept {
  free(memory);
}
void operator delete[](void* memory, size_t, std::align_val_t) noexcept {
  free(memory);
}

#endif
