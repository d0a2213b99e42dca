// The allocations of the delivery path, counted per thread. Plain builds
// replace the global allocation functions with counting ones. Sanitizer
// builds count through the sanitizer's allocation hook instead: the
// ThreadSanitizer runtime defines those functions itself, so a replacement
// does not link, and under AddressSanitizer one would switch off its checks
// of mismatched new and delete.

#include <stdint.h>
#include <stdlib.h>

#include <memory>
#include <new>
#include <string>

#include "gtest/gtest.h"
#include "native/key_events/event_listener.h"
#include "native/key_events/testing/test_event_listener.h"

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

// Counts the allocations that this thread has made since it was made.
class AllocationCount {
 public:
  AllocationCount() : start_(t_allocations) {}
  int64_t Get() const { return t_allocations - start_; }

 private:
  const int64_t start_;
};

// Where the counter's own check lets its blocks escape, so that the
// optimiser cannot leave the allocations out.
void* volatile g_sink;

TEST(EventListenerAllocationTest, CounterSeesAllocations) {
  ASSERT_TRUE(g_hook_installed);
  AllocationCount count;
  auto one = std::make_unique<int>(1);
  g_sink = one.get();
  std::string text(100, 'x');
  g_sink = text.data();
  EXPECT_EQ(2, count.Get());
}

TEST(EventListenerAllocationTest, DeliveryAllocatesOnlyItsSnapshot) {
  for (int subscriptions : {1, 2, 8, 64}) {
    SCOPED_TRACE(subscriptions);
    ListenerJournal journal;
    std::shared_ptr<TestListener> listener = journal.MakeShared(1);
    ProbeSet probes;
    for (int i = 0; i < subscriptions; ++i) {
      ASSERT_TRUE(listener->AddSubscription(probes.New(""), "p"));
    }
    AllocationCount count;
    listener->Deliver();
    EXPECT_EQ(1, count.Get());
    EXPECT_EQ(1, probes.All().back()->calls());
  }
}

TEST(EventListenerAllocationTest, EmptyListenerDeliversWithoutAllocating) {
  ListenerJournal journal;
  std::shared_ptr<TestListener> listener = journal.MakeShared(1);
  Probe probe;
  {
    AllocationCount count;
    listener->Deliver();
    EXPECT_EQ(0, count.Get());
  }
  // Emptied, and so stopped.
  ASSERT_TRUE(listener->AddSubscription(&probe, "p"));
  ASSERT_TRUE(listener->RemoveSubscription("p").now_empty);
  {
    AllocationCount count;
    listener->Deliver();
    EXPECT_EQ(0, count.Get());
  }
}

TEST(EventListenerAllocationTest, SubscriptionIsOneAllocation) {
  ListenerJournal journal;
  std::shared_ptr<TestListener> listener = journal.MakeShared(1);
  Probe probe;
  // Room in the list (removals never shrink it), so that adding allocates
  // only the subscription; its short name needs no storage of its own.
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(listener->AddSubscription(&probe, "p"));
  }
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(listener->RemoveSubscription("p").removed);
  }
  AllocationCount count;
  ASSERT_TRUE(listener->AddSubscription(&probe, "q"));
  EXPECT_EQ(1, count.Get());
}

}  // namespace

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
