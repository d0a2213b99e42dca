// libdispatch: the main queue, the global queues, asynchronous posting and
// one-time initialisation. Blocks are C++ closures.

#ifndef PLATFORM_DISPATCH_DISPATCH_H_
#define PLATFORM_DISPATCH_DISPATCH_H_

#include <stdint.h>

#include <atomic>
#include <functional>
#include <type_traits>

struct dispatch_queue_s;
using dispatch_queue_t = dispatch_queue_s*;
using dispatch_block_t = std::function<void()>;
using dispatch_function_t = void (*)(void*);

// The main queue: serial, its blocks run one at a time in posting order on
// the AppKit main thread, a dedicated thread that the stand-in starts on
// first use (it is not the process's initial thread). Each block runs inside
// an autorelease pool of its own and is destroyed, with what it captured,
// before the next one starts. Never destroyed.
dispatch_queue_t dispatch_get_main_queue();

// A global (concurrent) queue: its blocks start in posting order on a small
// pool of threads of the stand-in's, several at once, each inside an
// autorelease pool of its own and destroyed, with what it captured, when it
// has run. Every `identifier` (quality-of-service class or priority) names
// the same pool here. Nonzero `flags` are reserved and yield null, as on the
// platform. Never destroyed.
dispatch_queue_t dispatch_get_global_queue(intptr_t identifier,
                                           uintptr_t flags);

// Appends `block` to `queue` and returns at once; never waits for it. Any
// thread may post, the queue's own thread included.
void dispatch_async(dispatch_queue_t queue, dispatch_block_t block);

// 1 on the AppKit main thread, 0 on every other thread.
int pthread_main_np();

// A predicate of dispatch_once: static storage, starting at 0.
using dispatch_once_t = intptr_t;

// Runs `function(context)` exactly once for `predicate`, however many
// threads call at once; every caller returns after that one call has
// finished.
void dispatch_once_f(dispatch_once_t* predicate,
                     void* context,
                     dispatch_function_t function);

// The value of a predicate whose call has finished.
inline constexpr dispatch_once_t kDispatchOnceDone = ~dispatch_once_t{0};

// dispatch_once_f with a closure; once the call has finished, a caller only
// reads the predicate.
template <typename Block>
void dispatch_once(dispatch_once_t* predicate, Block&& block) {
  if (std::atomic_ref<dispatch_once_t>(*predicate)
          .load(std::memory_order_acquire) == kDispatchOnceDone) {
    return;
  }
  dispatch_once_f(predicate, &block, [](void* context) {
    (*static_cast<std::remove_reference_t<Block>*>(context))();
  });
}

#endif  // PLATFORM_DISPATCH_DISPATCH_H_
