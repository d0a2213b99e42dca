// MacPasteboard's natives: what the current drag carries, read from the drag
// pasteboard on the calling Java thread, and a URL's property-list form.
// Each native drains an autorelease pool of its own before it returns, on
// every path, after its Java result is made; none writes to a pasteboard or
// keeps state. Strings reach Java as the platform string's UTF-16 units.

#include <jni.h>
#include <stdint.h>

#include <iterator>
#include <limits>

#include "com_morvane_trellmoor_internal_MacPasteboard.h"
#include "java/mac_pasteboard/java_string_of_ns_string.h"
#include "java/runtime/scoped_string_chars.h"
#include "platform/appkit/ns_pasteboard.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/foundation/ns_array.h"
#include "platform/foundation/ns_attributed_string.h"
#include "platform/foundation/ns_data.h"
#include "platform/foundation/ns_dictionary.h"
#include "platform/foundation/ns_property_list_serialization.h"
#include "platform/foundation/ns_string.h"
#include "platform/foundation/ns_url.h"
#include "platform/objc/runtime.h"

namespace {

NSString* const kCustomDataType =
    NSString::constantString("org.chromium.web-custom-data");

NSPasteboard* DragPasteboard() {
  return NSPasteboard::pasteboardWithName(NSPasteboardNameDrag);
}

// A Java array of `data`'s bytes: empty for nil data, null when the array
// cannot be made (NewByteArray's exception pending) or the data is too long
// for a Java array.
jbyteArray JavaBytesOf(JNIEnv* env, const NSData* data) {
  const NSUInteger length = data ? data->length() : 0;
  if (length > static_cast<NSUInteger>(std::numeric_limits<jsize>::max())) {
    return nullptr;
  }
  jbyteArray array = env->NewByteArray(static_cast<jsize>(length));
  if (array && length > 0) {
    env->SetByteArrayRegion(array, 0, static_cast<jsize>(length),
                            static_cast<const jbyte*>(data->bytes()));
  }
  return array;
}

}  // namespace

JNIEXPORT jstring JNICALL
Java_com_morvane_trellmoor_internal_MacPasteboard_readUrl(JNIEnv* env, jclass) {
  ScopedAutoreleasePool pool;
  NSURL* url = NSURL::URLFromPasteboard(DragPasteboard());
  if (!url) {
    return nullptr;
  }
  // A file dragged from the desktop comes as a reference to it; Java wants
  // its path.
  if (url->isFileURL()) {
    if (NSURL* path_url = url->filePathURL()) {
      url = path_url;
    }
  }
  return JavaStringOfNSString(env, url->absoluteString());
}

JNIEXPORT jbyteArray JNICALL
Java_com_morvane_trellmoor_internal_MacPasteboard_serializeUrl(JNIEnv* env,
                                                               jclass,
                                                               jstring url) {
  NSString* string = nullptr;
  ScopedAutoreleasePool pool;
  {
    ScopedStringChars chars(env, url);
    if (!chars.chars()) {
      // A null URL, or a VM out of memory, has nothing to write.
      return env->ExceptionCheck() ? nullptr : env->NewByteArray(0);
    }
    string = NSString::stringWithCharacters(
        reinterpret_cast<const unichar*>(chars.chars()), chars.length());
  }
  NSObject* objects[] = {string, NSString::stringWithUTF8String("")};
  NSArray* array = NSArray::arrayWithObjects(objects, 2);
  NSData* data = NSPropertyListSerialization::dataWithPropertyList(
      array, NSPropertyListXMLFormat_v1_0, 0, nullptr);
  return JavaBytesOf(env, data);
}

JNIEXPORT jstring JNICALL
Java_com_morvane_trellmoor_internal_MacPasteboard_readHtml(JNIEnv* env,
                                                           jclass) {
  ScopedAutoreleasePool pool;
  return JavaStringOfNSString(
      env, DragPasteboard()->stringForType(NSPasteboardTypeHTML));
}

JNIEXPORT jbyteArray JNICALL
Java_com_morvane_trellmoor_internal_MacPasteboard_readCustomData(JNIEnv* env,
                                                                 jclass) {
  ScopedAutoreleasePool pool;
  return JavaBytesOf(env, DragPasteboard()->dataForType(kCustomDataType));
}

JNIEXPORT jstring JNICALL
Java_com_morvane_trellmoor_internal_MacPasteboard_readText(JNIEnv* env,
                                                           jclass) {
  ScopedAutoreleasePool pool;
  NSObject* const classes[] = {NSString::class_object(),
                               NSAttributedString::class_object()};
  NSArray* objects = DragPasteboard()->readObjectsForClasses(
      NSArray::arrayWithObjects(classes, std::size(classes)),
      NSDictionary::dictionaryWithObjects(nullptr, nullptr, 0));
  if (!objects || objects->count() == 0) {
    return nullptr;
  }
  NSObject* first = objects->objectAtIndexedSubscript(0);
  const NSString* text = nullptr;
  if (first->isKindOfClass<NSString>()) {
    text = static_cast<const NSString*>(first);
  } else if (first->isKindOfClass<NSAttributedString>()) {
    text = static_cast<const NSAttributedString*>(first)->string();
  }
  return JavaStringOfNSString(env, text);
}
