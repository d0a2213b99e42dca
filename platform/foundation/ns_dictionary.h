// NSDictionary: an immutable map from keys to objects, both retained; keys
// are compared with isEqual.

#ifndef PLATFORM_FOUNDATION_NS_DICTIONARY_H_
#define PLATFORM_FOUNDATION_NS_DICTIONARY_H_

#include <utility>
#include <vector>

#include "platform/foundation/ns_object.h"
#include "platform/foundation/scoped_typeref.h"

class NSDictionary;
using CFDictionaryRef = const NSDictionary*;

class NSDictionary : public NSObject {
 public:
  // A new autoreleased dictionary of `count` entries: objects[i] under
  // keys[i]; a later key equal to an earlier one replaces its entry. Neither
  // may be nil.
  static NSDictionary* dictionaryWithObjects(NSObject* const* objects,
                                             NSObject* const* keys,
                                             NSUInteger count);

  NSUInteger count() const;
  // The object under a key equal to `key`, nil when there is none.
  NSObject* objectForKey(const NSObject* key) const;

  using Entry = std::pair<ScopedTypeRef<NSObject*>, ScopedTypeRef<NSObject*>>;
  explicit NSDictionary(std::vector<Entry> entries);

 protected:
  ~NSDictionary() override;

 private:
  // Key and object pairs. The dictionaries that the platform is given are
  // small, so a linear search is the fastest look-up.
  const std::vector<Entry> entries_;
};

#endif  // PLATFORM_FOUNDATION_NS_DICTIONARY_H_
