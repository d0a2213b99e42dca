// NSDictionary: a map from keys to objects, both retained; keys are compared
// with isEqual. NSMutableDictionary (ns_mutable_dictionary.h) is the kind
// that changes. Thread-safe.

#ifndef PLATFORM_FOUNDATION_NS_DICTIONARY_H_
#define PLATFORM_FOUNDATION_NS_DICTIONARY_H_

#include <utility>
#include <vector>

#include "base/mutex.h"
#include "base/thread_annotations.h"
#include "platform/foundation/ns_object.h"
#include "platform/foundation/scoped_typeref.h"

class NSString;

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
  // The object under a key equal to `key`, nil when there is none. It stays
  // valid while the dictionary holds it.
  NSObject* objectForKey(const NSObject* key) const;
  // Key-value coding: the object under `key`, as objectForKey:, for a key
  // that does not start with "@"; "@count" gives the count as a number, and
  // any other key that starts with "@" names a property that the stand-in
  // does not have (nil).
  NSObject* valueForKey(const NSString* key) const;

  using Entry = std::pair<ScopedTypeRef<NSObject*>, ScopedTypeRef<NSObject*>>;
  explicit NSDictionary(std::vector<Entry> entries);

 protected:
  ~NSDictionary() override;

  // For NSMutableDictionary: puts `object` under `key`, replacing the object
  // of an equal key, which keeps its key; both retained.
  void SetEntry(NSObject* key, NSObject* object) EXCLUDES(mutex_);
  // Drops the entry of a key equal to `key`, if any.
  void RemoveEntry(const NSObject* key) EXCLUDES(mutex_);

 private:
  // The references that a change drops are released after the lock is let
  // go, since a release may run any destructor.
  mutable Mutex mutex_;
  // Key and object pairs. The dictionaries that the platform is given are
  // small, so a linear search is the fastest look-up.
  std::vector<Entry> entries_ GUARDED_BY(mutex_);
};

#endif  // PLATFORM_FOUNDATION_NS_DICTIONARY_H_
