#include "platform/foundation/ns_dictionary.h"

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
  return entries_.size();
}

NSObject* NSDictionary::objectForKey(const NSObject* key) const {
  for (const Entry& entry : entries_) {
    if (entry.first->isEqual(key)) {
      return entry.second.get();
    }
  }
  return nullptr;
}
