// Test support: what the threads of this process are doing, as the kernel
// reports it under /proc, for tests that must act while a thread is blocked.

#ifndef BASE_TESTING_THREAD_STATE_H_
#define BASE_TESTING_THREAD_STATE_H_

#include <sys/types.h>

#include <vector>

namespace base_testing {

// The kernel's id of the calling thread.
pid_t CurrentThreadId();

// The ids of this process's threads.
std::vector<pid_t> ThreadIds();

// Whether thread `tid` of this process is asleep inside the system call
// `number` (SYS_recvmsg, SYS_flock, ...). Unlike a sleeping state alone, this
// tells a thread that waits in that call from one that waits on a lock on
// its way there (a sanitizer's runtime or the allocator may take some).
bool ThreadSleepsInSyscall(pid_t tid, long number);

}  // namespace base_testing

#endif  // BASE_TESTING_THREAD_STATE_H_
