// NSPasteboard: a named pasteboard holding items, each with one value per
// type. The stand-in's items hold platform objects: a string or data under
// any type, and under NSPasteboardTypeRTF an attributed string itself (the
// stand-in writes no RTF).

#ifndef PLATFORM_APPKIT_NS_PASTEBOARD_H_
#define PLATFORM_APPKIT_NS_PASTEBOARD_H_

#include <string>
#include <vector>

#include "base/mutex.h"
#include "base/thread_annotations.h"
#include "platform/foundation/ns_object.h"
#include "platform/foundation/scoped_typeref.h"

class NSArray;
class NSData;
class NSDictionary;
class NSString;

using NSPasteboardName = NSString*;
using NSPasteboardType = NSString*;

extern NSString* const NSPasteboardNameGeneral;
extern NSString* const NSPasteboardNameDrag;

extern NSString* const NSPasteboardTypeString;
extern NSString* const NSPasteboardTypeHTML;
extern NSString* const NSPasteboardTypeRTF;
extern NSString* const NSPasteboardTypeURL;
extern NSString* const NSPasteboardTypeFileURL;

// Every method may be called from any thread; reads see whole writes.
class NSPasteboard : public NSObject {
 public:
  // The one pasteboard of `name`, the same object for every call with an
  // equal name (never deallocated); nil for a nil name.
  static NSPasteboard* pasteboardWithName(const NSString* name);

  // The value under `type` of the first item that has one, autoreleased: a
  // string as it is, data decoded as UTF-8 (nil when it is not UTF-8); nil
  // when no item has the type or its value is an attributed string.
  NSString* stringForType(const NSString* type) const EXCLUDES(mutex_);
  // The same as bytes: data as it is, a string as UTF-8; nil for none or an
  // attributed string.
  NSData* dataForType(const NSString* type) const EXCLUDES(mutex_);
  // One object for each item, in item order, of the first of `classes` (an
  // array of class objects) that the item can give: NSString's class reads
  // a string from its NSPasteboardTypeString value; NSAttributedString's an
  // attributed string from its NSPasteboardTypeRTF value, or else one made
  // of its NSPasteboardTypeString value; any other element reads nothing.
  // Items that give none are left out; an empty array when none gives one,
  // nil when `classes` is nil. Autoreleased. `options` is not read (the
  // system passes none).
  NSArray* readObjectsForClasses(const NSArray* classes,
                                 const NSDictionary* options) const
      EXCLUDES(mutex_);

  // Removes every item and counts a change; returns the new change count.
  NSInteger clearContents() EXCLUDES(mutex_);
  // Adds an item after the others holding `values[i]` (retained) under
  // `types[i]`; each value an NSString, NSData or, under NSPasteboardTypeRTF
  // only, NSAttributedString, otherwise the process aborts. Counts a change.
  void writeItem(const std::vector<NSString*>& types,
                 const std::vector<NSObject*>& values) EXCLUDES(mutex_);
  // How many times the contents changed.
  NSInteger changeCount() const EXCLUDES(mutex_);

  explicit NSPasteboard(const NSString* name);

 protected:
  ~NSPasteboard() override;

 private:
  struct Item {
    std::vector<std::pair<ScopedTypeRef<NSString*>, ScopedTypeRef<NSObject*>>>
        values;
    // The value under `type`, nil when there is none.
    NSObject* ValueFor(const NSString* type) const;
  };

  // A retained reference to the value under `type` of the first item with
  // one, or nothing.
  ScopedTypeRef<NSObject*> FirstValueFor(const NSString* type) const
      EXCLUDES(mutex_);

  const ScopedTypeRef<NSString*> name_;
  mutable Mutex mutex_;
  std::vector<Item> items_ GUARDED_BY(mutex_);
  NSInteger change_count_ GUARDED_BY(mutex_) = 0;
};

#endif  // PLATFORM_APPKIT_NS_PASTEBOARD_H_
