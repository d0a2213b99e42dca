// Running work that needs a JNI environment on whatever thread has to run
// it, attached or not.

#ifndef JAVA_RUNTIME_RUN_WITH_ENV_H_
#define JAVA_RUNTIME_RUN_WITH_ENV_H_

#include <jni.h>

#include <deque>
#include <functional>

// A piece of work for a thread with a JNI environment: it is called with
// that environment, at most once, and then destroyed. It must not throw.
using JniTask = std::function<void(JNIEnv*)>;

// Runs `task` on the calling thread with an environment of `vm`. An attached
// thread runs it with its own environment and stays attached; a thread that
// is not attached is attached (as an ordinary thread, no name, no group) for
// the task and detached afterwards, so it leaves as it came. When no
// environment can be had, the task is not run and a line saying so goes to
// standard output. Java exceptions are neither looked at nor cleared.
void RunWithEnv(JavaVM* vm, const JniTask& task);

// Runs every task of `tasks` through RunWithEnv, front to back; each one is
// taken out of the queue before it runs and destroyed before the next one.
void RunAll(JavaVM* vm, std::deque<JniTask> tasks);

#endif  // JAVA_RUNTIME_RUN_WITH_ENV_H_
