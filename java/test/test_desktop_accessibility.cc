// libtoolkit_test_desktop.so: TestDesktop's natives of accessibility trees
// and the windows that hold them. Elements stay the desktop's until
// releaseAccessibilityElements; texts cross as UTF-16, so that a test sees
// exactly what the platform holds.

#include <jni.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "base/mutex.h"
#include "base/no_destructor.h"
#include "base/thread_annotations.h"
#include "com_morvane_trellmoor_internal_TestDesktop.h"
#include "platform/appkit/ns_view.h"
#include "platform/appkit/ns_window.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/foundation/ns_array.h"
#include "platform/foundation/ns_string.h"
#include "platform/foundation/scoped_typeref.h"
#include "platform/testing/accessibility.h"
#include "platform/testing/main_thread.h"
#include "platform/testing/windows.h"

namespace {

using platform_testing::AccessibilityElement;

// The owning references behind the handles that Java holds. The mutex guards the vector, not the
// elements' own state.
struct Elements {
  Mutex mutex;
  std::vector<ScopedTypeRef<AccessibilityElement*>> held GUARDED_BY(mutex);
};

// NoDestructor keeps the list from being destroyed at process exit, so a thread still running then
// can use it.
Elements& GetElements() {
  static NoDestructor<Elements> elements;
  return *elements;
}

// A handle is the element's address and is not looked up in `held`, so it is good only while some
// reference keeps the element alive.
AccessibilityElement* ElementOf(jlong handle) {
  return reinterpret_cast<AccessibilityElement*>(handle);
}

// A new autoreleased string of `str`'s UTF-16 units; nil for null.
NSString* StringOf(JNIEnv* env, jstring str) {
  if (!str) {
    return nullptr;
  }
  // Sized first because GetStringRegion fills exactly the units asked for. An empty Java string
  // therefore becomes an empty NSString, and only a null one becomes nil.
  std::u16string units(env->GetStringLength(str), u'\0');
  env->GetStringRegion(str, 0, static_cast<jsize>(units.size()),
                       reinterpret_cast<jchar*>(units.data()));
  return NSString::stringWithCharacters(
      reinterpret_cast<const unichar*>(units.data()), units.size());
}

// A new autoreleased array of the elements `handles` names.
NSArray* ArrayOf(JNIEnv* env, jlongArray handles) {
  // The copy keeps the order of `handles`, and an empty array gives an empty NSArray rather than
  // nil.
  std::vector<jlong> values(env->GetArrayLength(handles));
  env->GetLongArrayRegion(handles, 0, static_cast<jsize>(values.size()),
                          values.data());
  std::vector<NSObject*> objects;
  for (jlong value : values) {
    objects.push_back(ElementOf(value));
  }
  return NSArray::arrayWithObjects(objects.data(), objects.size());
}

}  // namespace

JNIEXPORT jlong JNICALL
Java_com_morvane_trellmoor_internal_TestDesktop_newAccessibilityElement(
    JNIEnv* env,
    jclass,
    jstring role,
    jstring title) {
  // Releases the autoreleased strings of StringOf on return; a thread that comes from Java need
  // not have a pool of its own.
  ScopedAutoreleasePool pool;
  ScopedTypeRef<AccessibilityElement*> element =
      platform_testing::MakeAccessibilityElement();
  element->SetAttribute("AXRole", StringOf(env, role));
  element->SetAttribute("AXTitle", StringOf(env, title));
  // Read before the move below, which hands the reference over to `held`.
  const jlong handle = reinterpret_cast<jlong>(element.get());
  Elements& elements = GetElements();
  MutexLock lock(&elements.mutex);
  elements.held.push_back(std::move(element));
  return handle;
}

JNIEXPORT void JNICALL
Java_com_morvane_trellmoor_internal_TestDesktop_setAccessibilityChildren(
    JNIEnv* env,
    jclass,
    jlong element,
    jlongArray children) {
  ScopedAutoreleasePool pool;
  ElementOf(element)->SetAttribute("AXChildren", ArrayOf(env, children));
}

JNIEXPORT void JNICALL
Java_com_morvane_trellmoor_internal_TestDesktop_makeAttributeRaise(
    JNIEnv* env,
    jclass,
    jlong element,
    jstring attribute) {
  ScopedAutoreleasePool pool;
  // The UTF-8 bytes belong to the autoreleased string, so the pool has to outlive this call.
  // `attribute` must not be null, since StringOf would then give nil to call UTF8String on.
  ElementOf(element)->SetAttributeRaises(
      StringOf(env, attribute)->UTF8String());
}

JNIEXPORT jlong JNICALL
Java_com_morvane_trellmoor_internal_TestDesktop_attributeReadCount(
    JNIEnv*,
    jclass,
    jlong element) {
  return static_cast<jlong>(ElementOf(element)->AttributeReadCount());
}

JNIEXPORT void JNICALL
Java_com_morvane_trellmoor_internal_TestDesktop_releaseAccessibilityElements(
    JNIEnv*,
    jclass) {
  // Declared before the lock, so it is destroyed after it: the elements are released once the
  // mutex is free, and a release that takes time or calls back does not hold it.
  std::vector<ScopedTypeRef<AccessibilityElement*>> released;
  Elements& elements = GetElements();
  MutexLock lock(&elements.mutex);
  released.swap(elements.held);
}

JNIEXPORT jlong JNICALL
Java_com_morvane_trellmoor_internal_TestDesktop_openAccessibleWindow(
    JNIEnv* env,
    jclass,
    jlongArray children,
    jboolean with_subview) {
  ScopedAutoreleasePool pool;
  NSArray* elements = ArrayOf(env, children);
  platform_testing::MainThreadRef<NSWindow*> window =
      platform_testing::NewWindow(NSMakeRect(0, 0, 100, 100));
  // initWithFrame on a fresh alloc already carries one reference; kAssume takes that one over
  // instead of adding another, which would leak the view.
  platform_testing::MainThreadRef<NSView*> subview(
      NSObject::alloc<NSView>()->initWithFrame(NSMakeRect(0, 0, 10, 10)),
      OwnershipPolicy::kAssume);
  // The lambda captures locals by reference, so this relies on the call returning only after the
  // lambda has run. Children and subview are in place before the window opens.
  platform_testing::RunOnMainThread([&] {
    window->setAccessibilityChildren(elements);
    if (with_subview) {
      window->contentView()->addSubview(subview.get());
    }
  });
  platform_testing::OpenWindow(window.get());
  // The local reference ends on return, so the handle relies on the window's content view to keep
  // the subview. Without with_subview the view never joins a window, and 0 is returned.
  return with_subview ? reinterpret_cast<jlong>(subview.get()) : 0;
}

JNIEXPORT void JNICALL
Java_com_morvane_trellmoor_internal_TestDesktop_closeAllWindows(JNIEnv*,
                                                                jclass) {
  platform_testing::CloseAllWindows();
}
