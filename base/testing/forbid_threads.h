// Test support: a thread that cannot start threads, to reach the paths
// where making a thread fails.

#ifndef BASE_TESTING_FORBID_THREADS_H_
#define BASE_TESTING_FORBID_THREADS_H_

namespace base_testing {

// From now on, the calling thread's clone and clone3 fail with EAGAIN;
// other threads are not affected, and nothing undoes it, so call it on a
// thread of the test's own. False when the filter cannot be set. Only
// x86_64 system calls are filtered.
bool ForbidThreadsOnThisThread();

}  // namespace base_testing

#endif  // BASE_TESTING_FORBID_THREADS_H_
