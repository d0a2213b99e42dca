// A worker thread, attached to the Java VM, that runs JNI tasks one at a
// time in posting order, and deletes global references through its queue.

#ifndef JAVA_RUNTIME_JNI_TASK_RUNNER_H_
#define JAVA_RUNTIME_JNI_TASK_RUNNER_H_

#include <jni.h>

#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/mutex.h"
#include "base/thread_annotations.h"
#include "java/runtime/global_ref_holder.h"
#include "java/runtime/run_with_env.h"

struct JniTaskRunnerState;

// The runner goes from Running to Stopping at its first Stop(), and to
// Finished when its worker has detached (or at once when the worker could
// not attach, or could not be created at all). Only a Running runner takes
// tasks.
//
// Every task that Post() took runs exactly once, in posting order: on the
// worker, or, when the worker could not attach, through RunWithEnv on the
// worker (each task trying its own attach). A stop never drops a queued
// task. Every non-null reference given to ReleaseGlobalRef() is deleted
// once: on the worker's queue (Running), by the worker after it has detached
// (Stopping), or on the releasing thread (Finished).
//
// Any thread may post, release, stop or destroy the runner, the worker too
// from inside one of its tasks; none of these waits for the worker, which is
// never joined: it finishes the task in hand, runs what is still queued,
// detaches and ends on its own. The shared state lives as long as the longer
// lived of the runner and its worker.
//
// When the worker thread cannot be created the runner starts out Finished:
// every post is refused and references are deleted on the releasing thread,
// so nothing is run on a thread that does not exist and no reference is
// lost. No exception leaves the constructor.
class JniTaskRunner {
 public:
  enum class State { kRunning, kStopping, kFinished };

  // Takes the Java VM from `env` (the constructing thread's environment,
  // used for nothing else) and starts the worker without waiting for it;
  // tasks posted before it has attached wait in the queue.
  explicit JniTaskRunner(JNIEnv* env);
  JniTaskRunner(const JniTaskRunner&) = delete;
  JniTaskRunner& operator=(const JniTaskRunner&) = delete;
  // Stops the runner; does not wait for the worker.
  ~JniTaskRunner();

  // Queues `task` while the runner is Running and returns true; afterwards
  // returns false and leaves `task` with the caller, unrun. Holds the queue
  // lock only to append; wakes the worker after releasing it, and never
  // waits for a running task.
  bool Post(JniTask&& task);

  // Hands back a global reference for deletion; null does nothing.
  void ReleaseGlobalRef(jobject ref);

  // From now on no task is taken; tasks queued before still run on the
  // worker. Returns at once. Once the worker has finished, this runs any
  // leftovers on the calling thread. Later calls change nothing.
  void Stop();

  State state() const;

 private:
  static void ThreadMain(std::shared_ptr<JniTaskRunnerState> state);

  const std::shared_ptr<JniTaskRunnerState> state_;
  std::thread thread_;
  std::once_flag stop_once_;
};

// What a runner and its worker share.
struct JniTaskRunnerState {
  explicit JniTaskRunnerState(JavaVM* vm) : vm(vm) {}

  // Guards the fields below it; held only to take or append, never while a
  // task runs or a holder is dropped, and no other lock is taken under it.
  mutable Mutex mutex;
  // Waited on by the worker alone, for work or for the stop.
  CondVar cv;
  std::deque<JniTask> queue GUARDED_BY(mutex);
  JniTaskRunner::State state GUARDED_BY(mutex) = JniTaskRunner::State::kRunning;
  // References released while Stopping; dropped by the worker when it
  // finishes.
  std::vector<std::shared_ptr<GlobalRefHolder>> deferred_refs GUARDED_BY(mutex);
  // Written before the worker starts; read without the lock.
  JavaVM* const vm;
};

#endif  // JAVA_RUNTIME_JNI_TASK_RUNNER_H_
