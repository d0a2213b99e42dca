/*
 * Wraps a pthread mutex, made recursive through its attributes when it is created, and destroys it
 * with its owner.
 */
#include "native/shared_memory/recursive_mutex.h"

RecursiveMutex::~RecursiveMutex() {
  pthread_mutex_destroy(&mutex);
}

void RecursiveMutex::Lock() {
  pthread_mutex_lock(&mutex);
}

void RecursiveMutex::Unlock() {
  pthread_mutex_unlock(&mutex);
}

std::unique_ptr<RecursiveMutex> CreateRecursiveMutex() {
  // Uses new because make_unique cannot reach the private constructor.
  std::unique_ptr<RecursiveMutex> result(new RecursiveMutex());
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&result->mutex, &attributes);
  pthread_mutexattr_destroy(&attributes);
  return result;
}
