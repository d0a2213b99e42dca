// Message sends: the receiver's class (and its superclasses) give the
// implementation for the selector, which is then called.

#ifndef PLATFORM_OBJC_MESSAGE_H_
#define PLATFORM_OBJC_MESSAGE_H_

#include "platform/objc/runtime.h"

// [receiver selector...] returning R: calls the implementation that the
// receiver's class runs for `selector` with the receiver, the selector and
// `args`, cast to R (*)(id, SEL, Args...), which must be the exact type of
// the implementation. A nil receiver answers R{} without calling anything; a
// selector that no method answers reaches the forwarding entry, which
// answers nil.
template <typename R, typename... Args>
R objc_msgSend(id receiver, SEL selector, Args... args) {
  if (!receiver) {
    return R{};
  }
  IMP imp = class_getMethodImplementation(object_getClass(receiver), selector);
  return reinterpret_cast<R (*)(id, SEL, Args...)>(imp)(receiver, selector,
                                                        args...);
}

#endif  // PLATFORM_OBJC_MESSAGE_H_
