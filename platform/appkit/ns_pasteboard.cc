/*
 * Keeps process-wide pasteboards, one object per name, each a list of items guarded by its own
 * mutex. Writers build an item first and append it under the lock, so a reader sees all of it or
 * nothing. Readers search the items in order, take their own reference while still locked, and
 * convert or autorelease the value after unlocking. Both writing and clearing raise the change
 * count; reading leaves it alone.
 */
#include "platform/appkit/ns_pasteboard.h"

#include <stdio.h>
#include <stdlib.h>

#include <map>
#include <string>
#include <utility>

#include "base/no_destructor.h"
#include "platform/foundation/ns_array.h"
#include "platform/foundation/ns_attributed_string.h"
#include "platform/foundation/ns_data.h"
#include "platform/foundation/ns_string.h"
#include "platform/foundation/ns_url.h"
#include "platform/objc/runtime.h"

NSString* const NSPasteboardNameGeneral =
    NSString::constantString("Apple CFPasteboard general");
NSString* const NSPasteboardNameDrag =
    NSString::constantString("Apple CFPasteboard drag");

NSString* const NSPasteboardTypeString =
    NSString::constantString("public.utf8-plain-text");
NSString* const NSPasteboardTypeHTML = NSString::constantString("public.html");
NSString* const NSPasteboardTypeRTF = NSString::constantString("public.rtf");
NSString* const NSPasteboardTypeURL = NSString::constantString("public.url");
NSString* const NSPasteboardTypeFileURL =
    NSString::constantString("public.file-url");

namespace {

// The named pasteboards, made on first use and never deallocated.
class Pasteboards {
 public:
  NSPasteboard* Get(const NSString* name) EXCLUDES(mutex_) {
    // The map is keyed by the name's UTF-8 text, so two different string objects with equal
    // characters reach the same pasteboard.
    std::string key = name->UTF8String();
    // The lock covers both the lookup and the insertion; otherwise two threads asking for a new
    // name could each make a pasteboard.
    MutexLock lock(&mutex_);
    auto it = pasteboards_.find(key);
    if (it == pasteboards_.end()) {
      it = pasteboards_
               .emplace(std::move(key), NSObject::alloc<NSPasteboard>(name))
               .first;
    }
    return it->second;
  }

 private:
  Mutex mutex_;
  std::map<std::string, NSPasteboard*> pasteboards_ GUARDED_BY(mutex_);
};

// Hands the caller's reference over to the autorelease pool instead of dropping it, so the count
// does not change until the pool drains.
NSObject* Autoreleased(ScopedTypeRef<NSObject*> object) {
  return object ? object.release()->autorelease() : nullptr;
}

}  // namespace

NSPasteboard::NSPasteboard(const NSString* name)
    : name_(const_cast<NSString*>(name), OwnershipPolicy::kRetain) {
  MakeConstant();
}

NSPasteboard::~NSPasteboard() = default;

NSPasteboard* NSPasteboard::pasteboardWithName(const NSString* name) {
  // Built once, on the first call, and not destroyed at exit, so threads still running then can go
  // on using it.
  static NoDestructor<Pasteboards> pasteboards;
  return name ? pasteboards->Get(name) : nullptr;
}

// Returns a borrowed pointer that the item keeps alive, so the caller must hold the pasteboard's
// mutex until it has retained the value. If a type was written twice in one item, the earlier
// value wins.
NSObject* NSPasteboard::Item::ValueFor(const NSString* type) const {
  for (const auto& [value_type, value] : values) {
    if (value_type->isEqualToString(type)) {
      return value.get();
    }
  }
  return nullptr;
}

ScopedTypeRef<NSObject*> NSPasteboard::FirstValueFor(
    const NSString* type) const {
  MutexLock lock(&mutex_);
  for (const Item& item : items_) {
    if (NSObject* value = item.ValueFor(type)) {
      // The reference is taken under the lock, because a clearContents() on another thread could
      // release the value as soon as the lock is gone.
      return ScopedTypeRef<NSObject*>(value, OwnershipPolicy::kRetain);
    }
  }
  return {};
}

NSString* NSPasteboard::stringForType(const NSString* type) const {
  ScopedTypeRef<NSObject*> value = FirstValueFor(type);
  // A dynamic_cast of a null pointer gives null, so a type that no item has passes this test and
  // returns nil at the next one.
  if (NSData* data = dynamic_cast<NSData*>(value.get())) {
    std::string bytes(static_cast<const char*>(data->bytes()), data->length());
    // Text stops at a NUL, which UTF-8 from a pasteboard does not hold.
    return NSString::stringWithUTF8String(bytes.c_str());
  }
  if (!dynamic_cast<NSString*>(value.get())) {
    return nullptr;
  }
  return static_cast<NSString*>(Autoreleased(std::move(value)));
}

NSData* NSPasteboard::dataForType(const NSString* type) const {
  ScopedTypeRef<NSObject*> value = FirstValueFor(type);
  if (NSString* string = dynamic_cast<NSString*>(value.get())) {
    std::string utf8 = string->UTF8String();
    return NSData::dataWithBytes(utf8.data(), utf8.size());
  }
  if (!dynamic_cast<NSData*>(value.get())) {
    return nullptr;
  }
  return static_cast<NSData*>(Autoreleased(std::move(value)));
}

NSArray* NSPasteboard::readObjectsForClasses(const NSArray* classes,
                                             const NSDictionary*) const {
  if (!classes) {
    return nullptr;
  }
  const NSObject* const string_class = NSString::class_object();
  const NSObject* const attributed_string_class =
      NSAttributedString::class_object();
  // The classes are copied out first, so the array is not called while the mutex is held.
  std::vector<const NSObject*> wanted;
  for (NSUInteger i = 0; i < classes->count(); ++i) {
    wanted.push_back(classes->objectAtIndex(i));
  }
  std::vector<ScopedTypeRef<NSObject*>> objects;
  {
    MutexLock lock(&mutex_);
    for (const Item& item : items_) {
      NSObject* text = item.ValueFor(NSPasteboardTypeString);
      NSObject* rtf = item.ValueFor(NSPasteboardTypeRTF);
      for (const NSObject* reading_class : wanted) {
        // Classes are compared by pointer, so a subclass of NSString in the list does not match
        // here.
        if (reading_class == string_class && text &&
            text->isKindOfClass<NSString>()) {
          objects.emplace_back(text, OwnershipPolicy::kRetain);
          // Ends the search for this item, which gives one object at most, however many classes
          // would fit it.
          break;
        }
        if (reading_class == attributed_string_class) {
          if (rtf && rtf->isKindOfClass<NSAttributedString>()) {
            objects.emplace_back(rtf, OwnershipPolicy::kRetain);
            break;
          }
          if (text && text->isKindOfClass<NSString>()) {
            // The new object already carries the reference this vector takes over; retaining it
            // again would leak it.
            objects.emplace_back(
                alloc<NSAttributedString>(static_cast<NSString*>(text)),
                OwnershipPolicy::kAssume);
            break;
          }
        }
      }
    }
  }
  // These bare pointers stay valid after unlocking because `objects` holds a reference to each
  // until the array has been made.
  std::vector<NSObject*> raw;
  for (const auto& object : objects) {
    raw.push_back(object.get());
  }
  return NSArray::arrayWithObjects(raw.data(), raw.size());
}

NSInteger NSPasteboard::clearContents() {
  // Declared before the lock, so it is destroyed after the lock is released: values whose last
  // reference goes here are deallocated outside the mutex.
  std::vector<Item> removed;
  MutexLock lock(&mutex_);
  removed.swap(items_);
  return ++change_count_;
}

void NSPasteboard::writeItem(const std::vector<NSString*>& types,
                             const std::vector<NSObject*>& values) {
  Item item;
  // The shorter list sets the length; a type without a value, or a value without a type, is
  // dropped.
  for (size_t i = 0; i < types.size() && i < values.size(); ++i) {
    NSObject* value = values[i];
    bool attributed = value->isKindOfClass<NSAttributedString>();
    // Checked at writing, so the readers need to handle only these three kinds of value.
    if (!value->isKindOfClass<NSString>() && !value->isKindOfClass<NSData>() &&
        !(attributed && types[i]->isEqualToString(NSPasteboardTypeRTF))) {
      fprintf(stderr, "platform: pasteboard value of an unknown kind\n");
      abort();
    }
    item.values.emplace_back(
        ScopedTypeRef<NSString*>(types[i], OwnershipPolicy::kRetain),
        ScopedTypeRef<NSObject*>(value, OwnershipPolicy::kRetain));
  }
  MutexLock lock(&mutex_);
  items_.push_back(std::move(item));
  ++change_count_;
}

NSInteger NSPasteboard::changeCount() const {
  MutexLock lock(&mutex_);
  return change_count_;
}

NSURL* NSURL::URLFromPasteboard(const NSPasteboard* pasteboard) {
  // A file URL anywhere on the pasteboard beats a plain URL, even one in an earlier item.
  NSString* text = pasteboard->stringForType(NSPasteboardTypeFileURL);
  if (!text) {
    text = pasteboard->stringForType(NSPasteboardTypeURL);
  }
  return URLWithString(text);
}
