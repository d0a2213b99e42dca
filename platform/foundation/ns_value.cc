/*
 * Boxes an object's address; equality and hash both use that address alone, so equal boxes hash
 * alike.
 */
#include "platform/foundation/ns_value.h"

#include <stdint.h>

#include <functional>

NSValue::NSValue(const NSObject* object) : object_(object) {}

NSValue::~NSValue() = default;

NSValue* NSValue::valueWithNonretainedObject(const NSObject* object) {
  NSValue* value = alloc<NSValue>(object);
  value->autorelease();
  return value;
}

NSObject* NSValue::nonretainedObjectValue() const {
  // The platform hands back an id; the box itself never changes it.
  return const_cast<NSObject*>(object_);
}

bool NSValue::isEqual(const NSObject* other) const {
  const auto* value = dynamic_cast<const NSValue*>(other);
  // Nil and objects of other classes fail the cast, so they compare unequal.
  return value && value->object_ == object_;
}

NSUInteger NSValue::hash() const {
  return std::hash<const NSObject*>()(object_);
}
