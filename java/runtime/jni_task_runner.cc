#include "java/runtime/jni_task_runner.h"

#include <stdio.h>

#include <system_error>
#include <utility>

namespace {

JavaVM* VmOf(JNIEnv* env) {
  JavaVM* vm = nullptr;
  env->GetJavaVM(&vm);
  return vm;
}

// Deletes the references last to first, with no lock held.
void DropFromLastToFirst(std::vector<std::shared_ptr<GlobalRefHolder>> refs) {
  while (!refs.empty()) {
    refs.pop_back();
  }
}

}  // namespace

JniTaskRunner::JniTaskRunner(JNIEnv* env)
    : state_(std::make_shared<JniTaskRunnerState>(VmOf(env))) {
  try {
    thread_ = std::thread(&JniTaskRunner::ThreadMain, state_);
  } catch (const std::system_error&) {
    // No worker: refuse every task, and let releases delete on their own
    // threads, so that nothing waits for a thread that does not exist.
    MutexLock lock(&state_->mutex);
    state_->state = State::kFinished;
  }
}

JniTaskRunner::~JniTaskRunner() {
  Stop();
}

bool JniTaskRunner::Post(JniTask&& task) {
  {
    MutexLock lock(&state_->mutex);
    if (state_->state != State::kRunning) {
      return false;
    }
    state_->queue.push_back(std::move(task));
  }
  // Woken after the unlock, so that the worker does not wake only to block
  // on the mutex that the poster still holds. The runner's reference keeps
  // the state alive meanwhile.
  state_->cv.Signal();
  return true;
}

void JniTaskRunner::ReleaseGlobalRef(jobject ref) {
  if (!ref) {
    return;
  }
  if (Post(DeleteGlobalRefTask(ref))) {
    return;
  }
  auto holder = std::make_shared<GlobalRefHolder>(state_->vm, ref);
  {
    MutexLock lock(&state_->mutex);
    if (state_->state != State::kFinished) {
      state_->deferred_refs.push_back(std::move(holder));
    }
  }
  // Finished: the holder is the only owner left, so this deletes the
  // reference here, with the lock released.
  holder.reset();
}

void JniTaskRunner::Stop() {
  // The worker may destroy this runner from inside a task while the call is
  // still running: keep the state alive until it returns.
  std::shared_ptr<JniTaskRunnerState> state = state_;
  std::call_once(stop_once_, [this] {
    if (thread_.joinable()) {
      thread_.detach();
    }
  });
  std::deque<JniTask> leftover_tasks;
  std::vector<std::shared_ptr<GlobalRefHolder>> leftover_refs;
  {
    MutexLock lock(&state->mutex);
    if (state->state == State::kRunning) {
      state->state = State::kStopping;
    } else if (state->state == State::kFinished) {
      leftover_tasks = std::move(state->queue);
      leftover_refs = std::move(state->deferred_refs);
    }
  }
  state->cv.Signal();
  RunAll(state->vm, std::move(leftover_tasks));
  DropFromLastToFirst(std::move(leftover_refs));
}

JniTaskRunner::State JniTaskRunner::state() const {
  MutexLock lock(&state_->mutex);
  return state_->state;
}

// static
void JniTaskRunner::ThreadMain(std::shared_ptr<JniTaskRunnerState> state) {
  JavaVM* const vm = state->vm;
  JNIEnv* env = nullptr;
  JavaVMAttachArgs arguments{JNI_VERSION_1_6, /*name=*/nullptr,
                             /*group=*/nullptr};
  if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), &arguments) !=
          JNI_OK ||
      !env) {
    std::deque<JniTask> queued;
    std::vector<std::shared_ptr<GlobalRefHolder>> refs;
    {
      MutexLock lock(&state->mutex);
      state->state = State::kFinished;
      queued = std::move(state->queue);
      refs = std::move(state->deferred_refs);
    }
    state->cv.SignalAll();
    RunAll(vm, std::move(queued));
    DropFromLastToFirst(std::move(refs));
    return;
  }

  for (;;) {
    JniTask task;
    std::deque<JniTask> rest;
    bool stopped = false;
    {
      MutexLock lock(&state->mutex);
      while (state->queue.empty() && state->state == State::kRunning) {
        state->cv.Wait(&state->mutex);
      }
      if (state->state != State::kRunning) {
        rest = std::move(state->queue);
        stopped = true;
      } else {
        task = std::move(state->queue.front());
        state->queue.pop_front();
      }
    }
    if (stopped) {
      // Still attached: every one of them runs with the worker's
      // environment.
      RunAll(vm, std::move(rest));
      break;
    }
    task(env);
  }

  jint detached = vm->DetachCurrentThread();
  if (detached != JNI_OK) {
    printf("JNI: Failed to detach current thread %d\n", detached);
    fflush(stdout);
  }
  std::vector<std::shared_ptr<GlobalRefHolder>> refs;
  {
    MutexLock lock(&state->mutex);
    state->state = State::kFinished;
    refs = std::move(state->deferred_refs);
  }
  // Each one attaches this now detached thread for its deletion.
  DropFromLastToFirst(std::move(refs));
}
