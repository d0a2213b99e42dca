#include "java/runtime/run_with_env.h"

#include <stdio.h>

#include <utility>

void RunWithEnv(JavaVM* vm, const JniTask& task) {
  JNIEnv* env = nullptr;
  jint result = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
  if (result == JNI_EDETACHED) {
    JavaVMAttachArgs arguments{JNI_VERSION_1_6, /*name=*/nullptr,
                               /*group=*/nullptr};
    env = nullptr;
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), &arguments) ==
            JNI_OK &&
        env) {
      task(env);
      jint detached = vm->DetachCurrentThread();
      if (detached != JNI_OK) {
        printf("JNI: Failed to detach current thread %d\n", detached);
        fflush(stdout);
      }
      return;
    }
  } else if (result == JNI_OK && env) {
    task(env);
    return;
  }
  printf(
      "JNI: Failed to obtain an environment to run a task on the current "
      "thread\n");
  fflush(stdout);
}

void RunAll(JavaVM* vm, std::deque<JniTask> tasks) {
  while (!tasks.empty()) {
    JniTask task = std::move(tasks.front());
    tasks.pop_front();
    RunWithEnv(vm, task);
  }
}
