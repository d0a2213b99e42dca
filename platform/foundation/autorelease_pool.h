// Autorelease pools, nested per thread, as the Objective-C runtime keeps
// them.

#ifndef PLATFORM_FOUNDATION_AUTORELEASE_POOL_H_
#define PLATFORM_FOUNDATION_AUTORELEASE_POOL_H_

// Opens a pool on the calling thread and returns its token. Objects
// autoreleased on this thread from now on belong to the innermost open pool.
void* objc_autoreleasePoolPush();

// Releases, latest first, every object autoreleased on this thread since the
// push that returned `token`, and closes that pool and every pool opened
// inside it. Must be called on the thread that pushed. Objects autoreleased
// while no pool is open belong to the thread's outermost pool, which drains
// when the thread ends. An unknown token aborts the process.
void objc_autoreleasePoolPop(void* token);

// Pushes a pool on construction and pops it on destruction, on one thread.
class ScopedAutoreleasePool {
 public:
  ScopedAutoreleasePool() : token_(objc_autoreleasePoolPush()) {}
  ScopedAutoreleasePool(const ScopedAutoreleasePool&) = delete;
  ScopedAutoreleasePool& operator=(const ScopedAutoreleasePool&) = delete;
  ~ScopedAutoreleasePool() { objc_autoreleasePoolPop(token_); }

 private:
  void* const token_;
};

#endif  // PLATFORM_FOUNDATION_AUTORELEASE_POOL_H_
