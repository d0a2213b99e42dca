// ScopedTypeRef: the owner of one reference of a platform object.

#ifndef PLATFORM_FOUNDATION_SCOPED_TYPEREF_H_
#define PLATFORM_FOUNDATION_SCOPED_TYPEREF_H_

#include <utility>

// Whether a holder takes over a reference that the caller already owns
// (kAssume: what alloc, Create and Copy functions return) or takes a new one
// of its own (kRetain: what Get functions and accessors return).
enum class OwnershipPolicy { kAssume, kRetain };

// Traits of the objects that share NSObject's reference count: every
// Objective-C object and every CoreFoundation-style reference (CFTypeRef,
// CGImageRef, IOSurfaceRef, ...).
template <typename T>
struct NSObjectTraits {
  static constexpr T InvalidValue() { return nullptr; }
  static void Retain(T object) { object->retain(); }
  static void Release(T object) { object->release(); }
};

// Holds one reference of `T` (a pointer or a handle) and drops it when
// destroyed. The choice between assuming and retaining is spelled out at
// every construction from a raw value. Copying takes another reference;
// moving hands the reference over. A default-constructed holder holds
// nothing. Not thread-safe itself: one holder belongs to one thread at a time
// (the object's reference count is thread-safe).
template <typename T, typename Traits = NSObjectTraits<T>>
class ScopedTypeRef {
 public:
  ScopedTypeRef() = default;
  ScopedTypeRef(T object, OwnershipPolicy policy) : object_(object) {
    if (object_ != Traits::InvalidValue() &&
        policy == OwnershipPolicy::kRetain) {
      Traits::Retain(object_);
    }
  }
  ScopedTypeRef(const ScopedTypeRef& other) : object_(other.object_) {
    if (object_ != Traits::InvalidValue()) {
      Traits::Retain(object_);
    }
  }
  ScopedTypeRef(ScopedTypeRef&& other) noexcept : object_(other.release()) {}
  ScopedTypeRef& operator=(ScopedTypeRef other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~ScopedTypeRef() { reset(); }

  // Drops the current reference, then holds `object` by `policy`.
  void reset(T object, OwnershipPolicy policy) {
    *this = ScopedTypeRef(object, policy);
  }
  void reset() {
    T object = release();
    if (object != Traits::InvalidValue()) {
      Traits::Release(object);
    }
  }

  // Gives the reference up to the caller, who must release it.
  [[nodiscard]] T release() {
    T object = object_;
    object_ = Traits::InvalidValue();
    return object;
  }

  T get() const { return object_; }
  T operator->() const { return object_; }
  explicit operator bool() const { return object_ != Traits::InvalidValue(); }

 private:
  T object_ = Traits::InvalidValue();
};

#endif  // PLATFORM_FOUNDATION_SCOPED_TYPEREF_H_
