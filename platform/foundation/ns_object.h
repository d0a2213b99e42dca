// NSObject: the root of every stand-in object, reference counted as in
// manual retain/release Objective-C. CoreFoundation-style types share this
// base (platform/foundation/cf_base.h), as toll-free bridging does.

#ifndef PLATFORM_FOUNDATION_NS_OBJECT_H_
#define PLATFORM_FOUNDATION_NS_OBJECT_H_

#include <atomic>
#include <utility>

class NSString;

using NSUInteger = unsigned long;
using NSInteger = long;

// The object runtime's types (platform/objc/runtime.h).
class objc_class;
struct objc_selector;

// An object starts with one reference, owned by whoever made it (`alloc`, a
// `Create` or `Copy` function, or `new`); `retain` adds one, `release` drops
// one and deletes the object at zero, on the releasing thread. `autorelease`
// hands one reference to the current thread's autorelease pool. All of these
// may be called from any thread. Releasing more often than retained is a use
// after free, since the object was deleted at its last release:
// AddressSanitizer reports it (preset asan). Without it the release aborts
// only when it happens to find a count of 0 in the freed memory, which it
// cannot rely on.
//
// Objects are made only on the heap, through `alloc` (or the stand-in's own
// factories), and deleted only by `release`.
class NSObject {
 public:
  NSObject(const NSObject&) = delete;
  NSObject& operator=(const NSObject&) = delete;

  // [T alloc]: a new T with one reference, for the caller. The arguments go
  // to T's constructor; the stand-in's classes also have the `init...`
  // methods that the system calls on the result.
  template <typename T, typename... Args>
  static T* alloc(Args&&... args) {
    return new T(std::forward<Args>(args)...);
  }

  // [[NSObject alloc] init] returns the object itself.
  NSObject* init() { return this; }

  // [object isKindOfClass:[T class]]: whether the object is a T or of a
  // subclass of T.
  template <typename T>
  bool isKindOfClass() const {
    return dynamic_cast<const T*>(this) != nullptr;
  }

  NSObject* retain() const;
  void release() const;
  // Returns the object, whose reference the current pool now owns.
  NSObject* autorelease() const;
  // The number of references; a constant object reports NSUIntegerMax.
  NSUInteger retainCount() const;

  // Equality and hash as used by collections; identity unless a class says
  // otherwise.
  virtual bool isEqual(const NSObject* other) const;
  virtual NSUInteger hash() const;
  // A text that describes the object, autoreleased: its class and address
  // unless a class says otherwise (a string is its own text, a number its
  // value in decimal).
  virtual NSString* description() const;

  // [object class]: the object's class in the object runtime, through which
  // messages sent with objc_msgSend find their implementation. It is the
  // class that the object's C++ type names (RuntimeClass) until
  // object_setClass gives it another.
  objc_class* class_() const;
  // Whether the object's class has a method for `selector`, own or
  // inherited.
  bool respondsToSelector(const objc_selector* selector) const;

 protected:
  NSObject() = default;
  virtual ~NSObject();

  // The runtime class of objects of this C++ type: the root class "NSObject"
  // unless a subclass names one of its own. Asked once, on first use.
  virtual objc_class* RuntimeClass() const;

  // Makes the object a constant: retain and release no longer count, and it
  // is never deleted. For the platform's global constants and shared
  // instances.
  void MakeConstant();

 private:
  friend objc_class* object_setClass(NSObject* object, objc_class* cls);

  mutable std::atomic<NSUInteger> retain_count_{1};
  std::atomic<bool> constant_{false};
  // Null until the class is first asked for or set.
  mutable std::atomic<objc_class*> isa_{nullptr};
};

constexpr NSUInteger NSUIntegerMax = ~NSUInteger{0};

#endif  // PLATFORM_FOUNDATION_NS_OBJECT_H_
