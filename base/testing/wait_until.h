// Test support: waiting, with a bound, for a condition that another thread
// or process makes true.

#ifndef BASE_TESTING_WAIT_UNTIL_H_
#define BASE_TESTING_WAIT_UNTIL_H_

#include <chrono>
#include <thread>

namespace base_testing {

inline constexpr std::chrono::milliseconds kWaitUntilTimeout{20000};

// Checks `condition` until it holds (true) or `timeout` has passed (false).
// The first checks follow each other with only a yield in between, for a
// condition that is about to hold; later ones are a millisecond apart, so
// that a long wait leaves the processor to the threads it waits for.
template <typename Condition>
bool WaitUntil(Condition condition,
               std::chrono::milliseconds timeout = kWaitUntilTimeout) {
  constexpr int kYields = 64;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (int check = 0; !condition(); ++check) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    if (check < kYields) {
      std::this_thread::yield();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return true;
}

}  // namespace base_testing

#endif  // BASE_TESTING_WAIT_UNTIL_H_
