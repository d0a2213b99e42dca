// Storage for a process-wide object that is built on first use and never
// destroyed, so that no exit-time destructor races with threads that still
// use it.

#ifndef BASE_NO_DESTRUCTOR_H_
#define BASE_NO_DESTRUCTOR_H_

#include <new>
#include <utility>

// Use as a function-local static: construction is thread-safe (C++ magic
// statics), and the object outlives every static destructor.
//
//   static NoDestructor<Registry> registry;
//   return registry.get();
template <typename T>
class NoDestructor {
 public:
  template <typename... Args>
  explicit NoDestructor(Args&&... args) {
    new (storage_) T(std::forward<Args>(args)...);
  }
  NoDestructor(const NoDestructor&) = delete;
  NoDestructor& operator=(const NoDestructor&) = delete;
  ~NoDestructor() = default;

  T* get() { return std::launder(reinterpret_cast<T*>(storage_)); }
  T* operator->() { return get(); }
  T& operator*() { return *get(); }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

#endif  // BASE_NO_DESTRUCTOR_H_
