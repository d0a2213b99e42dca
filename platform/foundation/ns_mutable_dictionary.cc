/*
 * Adds changing operations on top of the base class, which owns the storage and the locking.
 * setValue picks between setObject and removeObjectForKey, and these end in SetEntry and
 * RemoveEntry.
 */
#include "platform/foundation/ns_mutable_dictionary.h"

#include <stdio.h>
#include <stdlib.h>

#include <vector>

#include "platform/foundation/ns_string.h"

NSMutableDictionary::NSMutableDictionary()
    : NSDictionary(std::vector<Entry>()) {}

NSMutableDictionary::~NSMutableDictionary() = default;

NSMutableDictionary* NSMutableDictionary::dictionary() {
  NSMutableDictionary* dictionary = alloc<NSMutableDictionary>();
  dictionary->autorelease();
  return dictionary;
}

void NSMutableDictionary::setObject(NSObject* object, NSObject* key) {
  if (!object || !key) {
    // The platform raises NSInvalidArgumentException here.
    fprintf(stderr, "platform: setObject:forKey: with a nil %s\n",
            object ? "key" : "object");
    abort();
  }
  SetEntry(key, object);
}

void NSMutableDictionary::setValue(NSObject* value, NSString* key) {
  // Nil is handled here, before setObject, which would abort on it.
  if (value) {
    setObject(value, key);
  } else {
    removeObjectForKey(key);
  }
}

void NSMutableDictionary::removeObjectForKey(const NSObject* key) {
  RemoveEntry(key);
}
