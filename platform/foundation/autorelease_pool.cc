#include "platform/foundation/autorelease_pool.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <vector>

#include "platform/foundation/autorelease_pool_internal.h"
#include "platform/foundation/ns_object.h"

namespace {

// One thread's pools: a stack of objects, and a pool is the part of it above
// its mark. Only the owning thread touches it, so it needs no lock.
class ThreadPools {
 public:
  ThreadPools() = default;
  ThreadPools(const ThreadPools&) = delete;
  ThreadPools& operator=(const ThreadPools&) = delete;
  // The thread ends: its outermost pool drains.
  ~ThreadPools() { DrainTo(0); }

  void Add(const NSObject* object) { objects_.push_back(object); }

  size_t size() const { return objects_.size(); }

  void* Push() {
    marks_.push_back(objects_.size());
    // The token is the pool's depth, counted from 1 so that it is never null.
    return reinterpret_cast<void*>(static_cast<uintptr_t>(marks_.size()));
  }

  void Pop(void* token) {
    size_t depth = reinterpret_cast<uintptr_t>(token);
    if (depth == 0 || depth > marks_.size()) {
      fprintf(stderr,
              "platform: pop of an autorelease pool that is not open\n");
      abort();
    }
    size_t mark = marks_[depth - 1];
    marks_.resize(depth - 1);
    DrainTo(mark);
  }

 private:
  // Releasing may autorelease further objects; they drain here too.
  void DrainTo(size_t mark) {
    while (objects_.size() > mark) {
      const NSObject* object = objects_.back();
      objects_.pop_back();
      object->release();
    }
  }

  std::vector<const NSObject*> objects_;
  std::vector<size_t> marks_;
};

ThreadPools& CurrentThreadPools() {
  thread_local ThreadPools pools;
  return pools;
}

}  // namespace

void* objc_autoreleasePoolPush() {
  return CurrentThreadPools().Push();
}

void objc_autoreleasePoolPop(void* token) {
  CurrentThreadPools().Pop(token);
}

void AutoreleasePoolAdd(const NSObject* object) {
  CurrentThreadPools().Add(object);
}

size_t AutoreleasePoolObjectCount() {
  return CurrentThreadPools().size();
}
