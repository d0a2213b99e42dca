#include "platform/foundation/ns_object.h"

#include <stdio.h>
#include <stdlib.h>

#include <functional>
#include <string>

#include "platform/foundation/autorelease_pool_internal.h"
#include "platform/foundation/ns_string.h"
#include "platform/objc/runtime.h"

NSObject::~NSObject() = default;

NSObject* NSObject::retain() const {
  if (!constant_.load(std::memory_order_relaxed)) {
    retain_count_.fetch_add(1, std::memory_order_relaxed);
  }
  return const_cast<NSObject*>(this);
}

void NSObject::release() const {
  if (constant_.load(std::memory_order_relaxed)) {
    return;
  }
  // acq_rel: every write made under another reference happens before the
  // destructor that the last release runs.
  NSUInteger before = retain_count_.fetch_sub(1, std::memory_order_acq_rel);
  // A best effort only: an over-release reads the memory of a deleted
  // object, which may hold anything by now.
  if (before == 0) {
    fprintf(stderr, "platform: release of a deallocated object %p\n",
            static_cast<const void*>(this));
    abort();
  }
  if (before == 1) {
    delete this;
  }
}

NSObject* NSObject::autorelease() const {
  AutoreleasePoolAdd(this);
  return const_cast<NSObject*>(this);
}

NSUInteger NSObject::retainCount() const {
  return constant_.load(std::memory_order_relaxed)
             ? NSUIntegerMax
             : retain_count_.load(std::memory_order_acquire);
}

bool NSObject::isEqual(const NSObject* other) const {
  return other == this;
}

NSUInteger NSObject::hash() const {
  return std::hash<const void*>()(this);
}

void NSObject::MakeConstant() {
  constant_.store(true, std::memory_order_relaxed);
}

objc_class* NSObject::class_() const {
  objc_class* cls = isa_.load(std::memory_order_acquire);
  if (cls) {
    return cls;
  }
  objc_class* initial = RuntimeClass();
  // A concurrent object_setClass wins over the initial class.
  if (isa_.compare_exchange_strong(cls, initial, std::memory_order_acq_rel)) {
    return initial;
  }
  return cls;
}

bool NSObject::respondsToSelector(const objc_selector* selector) const {
  return class_respondsToSelector(class_(), selector);
}

objc_class* NSObject::RuntimeClass() const {
  return NSObjectRootClass();
}

NSString* NSObject::description() const {
  char text[64];
  snprintf(text, sizeof(text), "<NSObject: %p>",
           static_cast<const void*>(this));
  return NSString::stringWithUTF8String(text);
}
