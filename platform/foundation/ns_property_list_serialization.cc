#include "platform/foundation/ns_property_list_serialization.h"

#include <plist/plist.h>
#include <stdint.h>
#include <stdlib.h>

#include <memory>

#include "platform/foundation/cf_error.h"
#include "platform/foundation/ns_array.h"
#include "platform/foundation/ns_data.h"
#include "platform/foundation/ns_string.h"

namespace {

NSString* const kCocoaErrorDomain =
    NSString::constantString("NSCocoaErrorDomain");

struct PlistFree {
  void operator()(plist_t node) const { plist_free(node); }
};
using ScopedPlist = std::unique_ptr<void, PlistFree>;

struct BufferFree {
  void operator()(char* buffer) const { free(buffer); }
};

// The libplist tree of `object`, or null when some part of it is no
// property list that the stand-in writes.
ScopedPlist ToPlist(const NSObject* object) {
  if (const NSString* string = dynamic_cast<const NSString*>(object)) {
    return ScopedPlist(plist_new_string(string->UTF8String()));
  }
  if (const NSData* data = dynamic_cast<const NSData*>(object)) {
    return ScopedPlist(plist_new_data(static_cast<const char*>(data->bytes()),
                                      data->length()));
  }
  if (const NSArray* array = dynamic_cast<const NSArray*>(object)) {
    ScopedPlist node(plist_new_array());
    for (NSUInteger i = 0; i < array->count(); ++i) {
      ScopedPlist item = ToPlist(array->objectAtIndex(i));
      if (!item) {
        return nullptr;
      }
      // The array takes the item over.
      plist_array_append_item(node.get(), item.release());
    }
    return node;
  }
  return nullptr;
}

NSData* Fail(NSError** error) {
  if (error) {
    NSError* invalid = NSObject::alloc<NSError>(
        kCocoaErrorDomain, NSPropertyListWriteInvalidError);
    invalid->autorelease();
    *error = invalid;
  }
  return nullptr;
}

}  // namespace

NSData* NSPropertyListSerialization::dataWithPropertyList(
    const NSObject* plist,
    NSPropertyListFormat format,
    NSPropertyListWriteOptions,
    NSError** error) {
  if (format != NSPropertyListXMLFormat_v1_0) {
    return Fail(error);
  }
  ScopedPlist root = plist ? ToPlist(plist) : nullptr;
  if (!root) {
    return Fail(error);
  }
  char* bytes = nullptr;
  uint32_t length = 0;
  plist_to_xml(root.get(), &bytes, &length);
  std::unique_ptr<char, BufferFree> buffer(bytes);
  if (!buffer) {
    return Fail(error);
  }
  return NSData::dataWithBytes(buffer.get(), length);
}
