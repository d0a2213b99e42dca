// Test support: the allocations that a thread makes, counted. Linking this
// file replaces the global allocation functions with counting ones in plain
// builds; sanitizer builds count through the sanitizer's allocation hook
// instead (the ThreadSanitizer runtime defines those functions itself, so a
// replacement does not link, and under AddressSanitizer one would switch
// off its checks of mismatched new and delete). A test program that links
// it must not replace them itself.

#ifndef BASE_TESTING_ALLOCATION_COUNT_H_
#define BASE_TESTING_ALLOCATION_COUNT_H_

#include <stdint.h>

namespace base_testing {

// Counts the allocations that the constructing thread makes from then on.
class AllocationCount {
 public:
  AllocationCount();
  AllocationCount(const AllocationCount&) = delete;
  AllocationCount& operator=(const AllocationCount&) = delete;

  int64_t Get() const;

 private:
  const int64_t start_;
};

// Whether counting works in this program.
bool AllocationHookInstalled();

}  // namespace base_testing

#endif  // BASE_TESTING_ALLOCATION_COUNT_H_
