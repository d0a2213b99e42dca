// ToolkitLibrary.findNsViewByAxLink: the native view of the application
// window whose accessibility tree holds a link with a given title.

#include <jni.h>
#include <stdint.h>

#include "com_morvane_trellmoor_internal_ToolkitLibrary.h"
#include "java/runtime/scoped_string_chars.h"
#include "java/toolkit_library/ax_link_search.h"
#include "platform/appkit/ns_application.h"
#include "platform/appkit/ns_view.h"
#include "platform/appkit/ns_window.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/foundation/ns_array.h"
#include "platform/foundation/ns_fast_enumeration.h"
#include "platform/foundation/ns_set.h"
#include "platform/foundation/ns_string.h"

JNIEXPORT jlong JNICALL
Java_com_morvane_trellmoor_internal_ToolkitLibrary_findNsViewByAxLink(
    JNIEnv* env,
    jclass,
    jstring title) {
  jlong result = 0;
  {
    // The title's units are released before the pool goes, as the strings
    // made of them are the pool's.
    ScopedAutoreleasePool pool;
    // Through UTF-16, so that a title outside the Basic Multilingual Plane
    // is the platform's title too (modified UTF-8 would not convert).
    ScopedStringChars chars(env, title);
    if (!chars.chars()) {
      return 0;
    }
    static_assert(sizeof(jchar) == sizeof(unichar));
    NSString* wanted = NSString::stringWithCharacters(
        reinterpret_cast<const unichar*>(chars.chars()),
        static_cast<NSUInteger>(chars.length()));
    for (NSWindow* window : ForIn<NSWindow>(NSApp->windows())) {
      // Each window has its own visited set: an element shared by two
      // windows is searched again for the second.
      if (!ContainsAxLink(window, wanted, NSMutableSet::set())) {
        continue;
      }
      NSView* content = window->contentView();
      NSArray* subviews = content ? content->subviews() : nullptr;
      if (subviews && subviews->count() > 0) {
        result = static_cast<jlong>(
            reinterpret_cast<intptr_t>(subviews->objectAtIndexedSubscript(0)));
        break;
      }
    }
  }
  return result;
}
