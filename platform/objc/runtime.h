// The object runtime: classes with a superclass and a table of methods, each
// a selector with an implementation and a type encoding. Messages sent with
// objc_msgSend (platform/objc/message.h) find their implementation in the
// receiver's class and its superclasses, so that changing a method of a
// class changes how every instance of it, and of its subclasses that do not
// override it, answers.
//
// Classes and selectors are never freed. Every function may be called from
// any thread. Changing the method table of a registered class belongs on the
// main thread in this system (the window swizzler's work); the stand-in
// counts changes made elsewhere (platform_testing::MethodChangesOffMainThread).

#ifndef PLATFORM_OBJC_RUNTIME_H_
#define PLATFORM_OBJC_RUNTIME_H_

#include <stddef.h>

#include <string>
#include <vector>

#include "platform/foundation/ns_object.h"

struct objc_selector;
struct objc_method;

// A class is an object, as in Objective-C: it can be a member of a set or a
// key of a dictionary (by identity). It is a constant: never deallocated.
class objc_class;
using Class = objc_class*;
using SEL = const objc_selector*;
using Method = objc_method*;
// An implementation: a plain function whose first two parameters are the
// receiver (id) and the selector, followed by the message's arguments. A
// caller casts it to that exact function type before calling it.
using IMP = void (*)();
using id = NSObject*;

// The selector named `name`: the same value for the same name, always.
SEL sel_registerName(const char* name);
const char* sel_getName(SEL selector);

// The root class "NSObject", which has no methods of its own here.
Class NSObjectRootClass();

// A new class named `name` below `superclass` (nil for a new root class),
// not yet registered, or nil when a class of that name exists. Methods may
// be added before and after objc_registerClassPair. `extra_bytes` must be 0.
Class objc_allocateClassPair(Class superclass,
                             const char* name,
                             size_t extra_bytes);
// Makes the class known to objc_getClass.
void objc_registerClassPair(Class cls);
// The registered class named `name`, or nil.
Class objc_getClass(const char* name);

const char* class_getName(Class cls);
// nil for a root class or a nil class.
Class class_getSuperclass(Class cls);
// The method that instances of `cls` run for `selector`: the class's own, or
// else the nearest superclass's; null when none has one or `cls` is nil.
Method class_getInstanceMethod(Class cls, SEL selector);
// The implementation that instances of `cls` run for `selector`, inherited
// or own; the forwarding entry _objc_msgForward when there is none.
IMP class_getMethodImplementation(Class cls, SEL selector);
// Adds a method of the class's own. False, with nothing changed, when the
// class already has a method for `selector` itself (an inherited one does
// not count: the new method overrides it).
bool class_addMethod(Class cls,
                     SEL selector,
                     IMP implementation,
                     const char* types);
// Whether instances of `cls` have a method for `selector`, own or inherited.
bool class_respondsToSelector(Class cls, SEL selector);

// Replaces the method's implementation and returns the one it had.
IMP method_setImplementation(Method method, IMP implementation);
IMP method_getImplementation(Method method);
const char* method_getTypeEncoding(Method method);
SEL method_getName(Method method);

// The class of `object` (its `class`); nil for nil.
Class object_getClass(const NSObject* object);
// Gives `object` the class `cls` and returns the class it had. The object's
// C++ type stays: the new class should be the old one or a subclass of it.
Class object_setClass(NSObject* object, Class cls);

// The forwarding entry. On the platform it hands the message to the
// receiver's forwarding machinery; here a message that no method answers is
// counted (platform_testing::ForwardedMessages) and answered with nil,
// whatever its arguments.
id _objc_msgForward(id receiver, SEL selector);

class objc_class : public NSObject {
 public:
  objc_class(Class superclass, std::string name);

  const std::string& name() const { return name_; }
  Class superclass() const { return superclass_; }

 protected:
  ~objc_class() override;

 private:
  const Class superclass_;
  const std::string name_;
};

// Counts a message that reached the forwarding entry; for the test reader.
size_t ForwardedMessageCount();
size_t MethodChangesOffMainThreadCount();

#endif  // PLATFORM_OBJC_RUNTIME_H_
