/*
 * Stores entries in a vector and finds them by a linear isEqual search under the mutex. The
 * factory removes duplicate keys before the object exists, and SetEntry and RemoveEntry search
 * before they change anything, so no two stored keys are equal. Look-ups return the object without
 * retaining it.
 */
#include "platform/foundation/ns_dictionary.h"

#include <string.h>

#include "platform/foundation/ns_number.h"
#include "platform/foundation/ns_string.h"

NSDictionary::NSDictionary(std::vector<Entry> entries)
    : entries_(std::move(entries)) {}

NSDictionary::~NSDictionary() = default;

NSDictionary* NSDictionary::dictionaryWithObjects(NSObject* const* objects,
                                                  NSObject* const* keys,
                                                  NSUInteger count) {
  std::vector<Entry> entries;
  entries.reserve(count);
  for (NSUInteger i = 0; i < count; ++i) {
    ScopedTypeRef<NSObject*> key(keys[i], OwnershipPolicy::kRetain);
    ScopedTypeRef<NSObject*> object(objects[i], OwnershipPolicy::kRetain);
    bool replaced = false;
    for (Entry& entry : entries) {
      // For keys a, b, a with objects 1, 2, 3 the result is a to 3 and b to 2: the first key and
      // its position stay, only the object changes.
      if (entry.first->isEqual(key.get())) {
        entry.second = std::move(object);
        replaced = true;
        break;
      }
    }
    if (!replaced) {
      entries.emplace_back(std::move(key), std::move(object));
    }
  }
  NSDictionary* dictionary = alloc<NSDictionary>(std::move(entries));
  dictionary->autorelease();
  return dictionary;
}

NSUInteger NSDictionary::count() const {
  MutexLock lock(&mutex_);
  return entries_.size();
}

NSObject* NSDictionary::objectForKey(const NSObject* key) const {
  MutexLock lock(&mutex_);
  for (const Entry& entry : entries_) {
    if (entry.first->isEqual(key)) {
      return entry.second.get();
    }
  }
  return nullptr;
}

NSObject* NSDictionary::valueForKey(const NSString* key) const {
  if (!key || key->length() == 0 || key->characterAtIndex(0) != u'@') {
    return objectForKey(key);
  }
  if (strcmp(key->UTF8String(), "@count") == 0) {
    // count() takes the mutex itself, so it is not held here.
    return NSNumber::numberWithLongLong(static_cast<long long>(count()));
  }
  return nullptr;
}

void NSDictionary::SetEntry(NSObject* key, NSObject* object) {
  // Declared before the lock and so destroyed after it; the swap below relies on this order.
  ScopedTypeRef<NSObject*> new_object(object, OwnershipPolicy::kRetain);
  MutexLock lock(&mutex_);
  for (Entry& entry : entries_) {
    if (entry.first->isEqual(key)) {
      std::swap(entry.second, new_object);
      return;  // `new_object` now holds the old one; dropped after unlock.
    }
  }
  entries_.emplace_back(ScopedTypeRef<NSObject*>(key, OwnershipPolicy::kRetain),
                        std::move(new_object));
}

void NSDictionary::RemoveEntry(const NSObject* key) {
  // Outlives the lock for the same reason: the removed key and object are released only once the
  // mutex is free.
  Entry removed;
  MutexLock lock(&mutex_);
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->first->isEqual(key)) {
      removed = std::move(*it);
      entries_.erase(it);
      return;
    }
  }
}
