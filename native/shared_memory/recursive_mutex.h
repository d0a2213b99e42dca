// The recursive lock of the toolkit's process-wide maps: the shared-memory
// manager, the view map and the IOSurface service map each own one.

#ifndef NATIVE_SHARED_MEMORY_RECURSIVE_MUTEX_H_
#define NATIVE_SHARED_MEMORY_RECURSIVE_MUTEX_H_

#include <pthread.h>

#include <memory>

#include "base/thread_annotations.h"

// A pthread mutex of type PTHREAD_MUTEX_RECURSIVE: the thread that holds it
// may lock it again, and must unlock it as many times. Made only by
// CreateRecursiveMutex and owned by exactly one holder. The results of the
// platform calls are not checked.
class CAPABILITY("mutex") RecursiveMutex {
 public:
  RecursiveMutex(const RecursiveMutex&) = delete;
  RecursiveMutex& operator=(const RecursiveMutex&) = delete;
  virtual ~RecursiveMutex();

  virtual void Lock() ACQUIRE();
  virtual void Unlock() RELEASE();

 private:
  friend std::unique_ptr<RecursiveMutex> CreateRecursiveMutex();
  RecursiveMutex() = default;

  pthread_mutex_t mutex;
};

// Returns a new, unlocked recursive mutex.
std::unique_ptr<RecursiveMutex> CreateRecursiveMutex();

// Holds a RecursiveMutex for the lifetime of the scope.
class SCOPED_CAPABILITY RecursiveMutexLock {
 public:
  explicit RecursiveMutexLock(RecursiveMutex* mutex) ACQUIRE(mutex)
      : mutex_(mutex) {
    mutex_->Lock();
  }
  RecursiveMutexLock(const RecursiveMutexLock&) = delete;
  RecursiveMutexLock& operator=(const RecursiveMutexLock&) = delete;
  ~RecursiveMutexLock() RELEASE() { mutex_->Unlock(); }

 private:
  RecursiveMutex* const mutex_;
};

#endif  // NATIVE_SHARED_MEMORY_RECURSIVE_MUTEX_H_
