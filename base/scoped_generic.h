// ScopedGeneric: the single owner of one value that must be freed, such as a
// descriptor or a port right; its traits say what "invalid" is and how to
// free.

#ifndef BASE_SCOPED_GENERIC_H_
#define BASE_SCOPED_GENERIC_H_

#include <utility>

// Traits:
//   static T InvalidValue();   // the value that owns nothing
//   static void Free(T value); // gives up a valid value; never called with
//                              // InvalidValue()
//
// Move-only. A holder made without a value (the default) owns nothing.
// Not thread-safe itself: one holder belongs to one thread at a time.
template <typename T, typename Traits>
class ScopedGeneric {
 public:
  ScopedGeneric() = default;
  // Takes over `value`, which the caller owned.
  explicit ScopedGeneric(T value) : value_(value) {}
  ScopedGeneric(ScopedGeneric&& other) noexcept : value_(other.release()) {}
  ScopedGeneric& operator=(ScopedGeneric&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ScopedGeneric(const ScopedGeneric&) = delete;
  ScopedGeneric& operator=(const ScopedGeneric&) = delete;
  ~ScopedGeneric() { reset(); }

  T get() const { return value_; }
  bool is_valid() const { return value_ != Traits::InvalidValue(); }

  // Gives up ownership without freeing; the caller owns the value now.
  [[nodiscard]] T release() {
    return std::exchange(value_, Traits::InvalidValue());
  }

  // Frees the owned value, if any, and takes over `value`.
  void reset(T value = Traits::InvalidValue()) {
    T old = std::exchange(value_, value);
    if (old != Traits::InvalidValue()) {
      Traits::Free(old);
    }
  }

 private:
  T value_ = Traits::InvalidValue();
};

#endif  // BASE_SCOPED_GENERIC_H_
