// NSMutableDictionary: an NSDictionary whose entries change. Thread-safe, as
// the whole stand-in is; the platform's is not, and the system keeps each of
// its dictionaries on one thread.

#ifndef PLATFORM_FOUNDATION_NS_MUTABLE_DICTIONARY_H_
#define PLATFORM_FOUNDATION_NS_MUTABLE_DICTIONARY_H_

#include "platform/foundation/ns_dictionary.h"

class NSString;

class NSMutableDictionary : public NSDictionary {
 public:
  // A new autoreleased empty dictionary. [[NSMutableDictionary alloc] init]
  // is NSObject::alloc<NSMutableDictionary>().
  static NSMutableDictionary* dictionary();

  NSMutableDictionary();

  // Puts `object` (retained) under `key` (retained; a key equal to it that is
  // already there stays), replacing an earlier object. Neither may be nil.
  void setObject(NSObject* object, NSObject* key);
  // Key-value coding: setObject:forKey: for a value, removeObjectForKey: for
  // nil.
  void setValue(NSObject* value, NSString* key);
  // Drops the entry of `key`, releasing its key and object; nothing when
  // there is none.
  void removeObjectForKey(const NSObject* key);

 protected:
  ~NSMutableDictionary() override;
};

#endif  // PLATFORM_FOUNDATION_NS_MUTABLE_DICTIONARY_H_
