// A plain (non-recursive) mutex that clang's thread-safety analysis
// understands, with its scoped lock and condition variable. A thread that
// locks a Mutex it already holds would wait for itself forever; instead the
// process ends at once with a message, wherever that happens.

#ifndef BASE_MUTEX_H_
#define BASE_MUTEX_H_

#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/thread_annotations.h"

class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void Lock() ACQUIRE() {
    if (HeldByCurrentThread()) {
      fputs("Mutex locked again by the thread that holds it\n", stderr);
      abort();
    }
    mutex_.lock();
    SetHolder();
  }
  void Unlock() RELEASE() {
    ClearHolder();
    mutex_.unlock();
  }

 private:
  friend class CondVar;

  // Only the holder writes its own id, and clears it before it lets go, so
  // a thread finds its own id here exactly while it holds the mutex.
  bool HeldByCurrentThread() const {
    return holder_.load(std::memory_order_relaxed) ==
           std::this_thread::get_id();
  }
  void SetHolder() {
    holder_.store(std::this_thread::get_id(), std::memory_order_relaxed);
  }
  void ClearHolder() {
    holder_.store(std::thread::id(), std::memory_order_relaxed);
  }

  std::mutex mutex_;
  std::atomic<std::thread::id> holder_;
};

// Holds a Mutex for the lifetime of the scope.
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex* mutex) ACQUIRE(mutex) : mutex_(mutex) {
    mutex_->Lock();
  }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;
  ~MutexLock() RELEASE() { mutex_->Unlock(); }

 private:
  Mutex* const mutex_;
};

// A condition variable waited on with a Mutex held.
class CondVar {
 public:
  CondVar() = default;
  CondVar(const CondVar&) = delete;
  CondVar& operator=(const CondVar&) = delete;

  // Atomically releases `mutex`, waits for a signal and takes it again.
  void Wait(Mutex* mutex) REQUIRES(mutex) {
    mutex->ClearHolder();
    std::unique_lock<std::mutex> lock(mutex->mutex_, std::adopt_lock);
    cv_.wait(lock);
    lock.release();
    mutex->SetHolder();
  }
  // As Wait(), but also returns once `deadline` has passed: false then, true
  // when woken before it (which may be spuriously).
  bool WaitUntil(Mutex* mutex, std::chrono::steady_clock::time_point deadline)
      REQUIRES(mutex) {
    mutex->ClearHolder();
    std::unique_lock<std::mutex> lock(mutex->mutex_, std::adopt_lock);
    bool woken = cv_.wait_until(lock, deadline) == std::cv_status::no_timeout;
    lock.release();
    mutex->SetHolder();
    return woken;
  }
  void Signal() { cv_.notify_one(); }
  void SignalAll() { cv_.notify_all(); }

 private:
  std::condition_variable cv_;
};

#endif  // BASE_MUTEX_H_
