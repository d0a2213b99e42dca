/*
 * Maps queue handles onto a serial queue for the main thread or a shared thread pool, and
 * implements run-once predicates on atomics. A handle is a static struct naming one of the two
 * queues, and posting goes to whichever is set. A predicate moves from 0 to running to done;
 * callers that find it running sleep until it is done.
 */
#include "platform/dispatch/dispatch.h"

#include <utility>

#include "base/no_destructor.h"
#include "platform/dispatch/concurrent_queue.h"
#include "platform/dispatch/serial_queue.h"

// Exactly one of the two is set.
struct dispatch_queue_s {
  SerialQueue* serial;
  ConcurrentQueue* concurrent;
};

namespace {

thread_local bool g_on_main_thread = false;

}  // namespace

SerialQueue* MainSerialQueue() {
  // The closure sets a thread-local flag, so it has to run on the queue's own thread for
  // pthread_main_np to answer 1 there.
  static NoDestructor<SerialQueue> queue([] { g_on_main_thread = true; });
  return queue.get();
}

dispatch_queue_t dispatch_get_main_queue() {
  static dispatch_queue_s main_queue{MainSerialQueue(), nullptr};
  return &main_queue;
}

dispatch_queue_t dispatch_get_global_queue(intptr_t identifier,
                                           uintptr_t flags) {
  if (flags != 0) {
    return nullptr;
  }
  static dispatch_queue_s global_queue{nullptr, GlobalConcurrentQueue()};
  return &global_queue;
}

void dispatch_async(dispatch_queue_t queue, dispatch_block_t block) {
  if (queue->serial) {
    queue->serial->Post(std::move(block));
  } else {
    queue->concurrent->Post(std::move(block));
  }
}

int pthread_main_np() {
  return g_on_main_thread ? 1 : 0;
}

void dispatch_once_f(dispatch_once_t* predicate,
                     void* context,
                     dispatch_function_t function) {
  constexpr dispatch_once_t kRunning = 1;
  std::atomic_ref<dispatch_once_t> state(*predicate);
  dispatch_once_t expected = 0;
  // Only the caller that turns 0 into kRunning runs the function. A failed exchange stores the
  // value it saw in expected, where the loop below picks it up.
  if (state.compare_exchange_strong(expected, kRunning,
                                    std::memory_order_acquire)) {
    function(context);
    // Release order makes the function's writes visible to callers that load the done value with
    // acquire.
    state.store(kDispatchOnceDone, std::memory_order_release);
    state.notify_all();
    return;
  }
  while (expected != kDispatchOnceDone) {
    state.wait(expected, std::memory_order_acquire);
    expected = state.load(std::memory_order_acquire);
  }
}
