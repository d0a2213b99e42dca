/*
 * Tests the runtime's functions together with objc_msgSend, on classes made afresh for each test.
 * The small implementations below answer "A", "B" or their argument, so a test can tell from the
 * answer which one ran. Classes stay in the process-wide table after a test, and the counters keep
 * rising, so names are made unique and counts are compared with a value read beforehand. Changes
 * to registered classes that must not be counted run through RunOnMainThread.
 */
#include "platform/objc/runtime.h"

#include <string>

#include "gtest/gtest.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/foundation/ns_string.h"
#include "platform/foundation/scoped_typeref.h"
#include "platform/objc/message.h"
#include "platform/testing/main_thread.h"
#include "platform/testing/runtime.h"

namespace {

// An object whose runtime class a test chooses.
class Object : public NSObject {
 protected:
  ~Object() override = default;
};

// Implementations that say which one ran.
id AnswerA(id self, SEL selector) {
  static NSString* const a = NSString::constantString("A");
  return a;
}
id AnswerB(id self, SEL selector) {
  static NSString* const b = NSString::constantString("B");
  return b;
}
id Echo(id self, SEL selector, NSString* argument) {
  return argument;
}

// Erases the function's type for the method table. objc_msgSend casts back to the type it derives
// from its arguments, so a method stored this way must be sent without any.
IMP Imp(id (*function)(id, SEL)) {
  return reinterpret_cast<IMP>(function);
}

// The cast gives null for a nil answer and for an object that is not a string, so both read as
// "nil".
std::string Answer(id object, SEL selector) {
  NSObject* answer = objc_msgSend<id>(object, selector);
  NSString* text = dynamic_cast<NSString*>(answer);
  return text ? text->UTF8String() : "nil";
}

class RuntimeTest : public testing::Test {
 protected:
  // A registered class below `superclass`.
  static Class MakeClass(Class superclass) {
    // A name that is already taken would give a null class, and registering that aborts. The
    // temporary string may go after the call, because the runtime copies the name.
    Class cls = objc_allocateClassPair(
        superclass, platform_testing::UniqueClassName("RuntimeTest").c_str(),
        0);
    objc_registerClassPair(cls);
    return cls;
  }

  // An object of class `cls`, owned by the test.
  ScopedTypeRef<Object*> MakeObject(Class cls) {
    // The wrapper takes over the reference that alloc returned instead of adding one, so the
    // object goes when the wrapper does.
    ScopedTypeRef<Object*> object(NSObject::alloc<Object>(),
                                  OwnershipPolicy::kAssume);
    object_setClass(object.get(), cls);
    return object;
  }

  const SEL answer_ = sel_registerName("answer");
  // Takes the autoreleased strings that the tests create and lets them go at the end of each test.
  ScopedAutoreleasePool pool_;
};

TEST_F(RuntimeTest, SelectorsAreInterned) {
  // The std::string holds the same characters at another address, so equality shows that names are
  // matched by content.
  EXPECT_EQ(
      sel_registerName("accessibilityAttributeValue:"),
      sel_registerName(std::string("accessibilityAttributeValue:").c_str()));
  EXPECT_NE(sel_registerName("a"), sel_registerName("b"));
  EXPECT_STREQ("answer", sel_getName(answer_));
}

TEST_F(RuntimeTest, ClassesKnowTheirSuperclassAndName) {
  Class a = MakeClass(NSObjectRootClass());
  Class b = MakeClass(a);
  EXPECT_EQ(a, class_getSuperclass(b));
  EXPECT_EQ(NSObjectRootClass(), class_getSuperclass(a));
  EXPECT_EQ(nullptr, class_getSuperclass(NSObjectRootClass()));
  EXPECT_EQ(nullptr, class_getSuperclass(nullptr));
  EXPECT_EQ(b, objc_getClass(class_getName(b)));
  // The name of an existing class is refused.
  EXPECT_EQ(nullptr, objc_allocateClassPair(a, class_getName(b), 0));
  // A plain object is of the root class; a class is a constant.
  ScopedTypeRef<Object*> plain(NSObject::alloc<Object>(),
                               OwnershipPolicy::kAssume);
  EXPECT_EQ(NSObjectRootClass(), object_getClass(plain.get()));
  // The count that a constant reports; the objc_class constructor makes each class one.
  EXPECT_EQ(NSUIntegerMax, a->retainCount());
}

TEST_F(RuntimeTest, InheritedMethodsAreFoundAndOverridden) {
  Class a = MakeClass(NSObjectRootClass());
  Class b = MakeClass(a);
  // The runtime stores the type string as given and does not parse it.
  ASSERT_TRUE(class_addMethod(a, answer_, Imp(&AnswerA), "@16@0:8"));

  Method inherited = class_getInstanceMethod(b, answer_);
  ASSERT_NE(nullptr, inherited);
  // Inheritance is a look-up, not a copy: both classes yield the very same Method.
  EXPECT_EQ(inherited, class_getInstanceMethod(a, answer_));
  EXPECT_EQ(Imp(&AnswerA), method_getImplementation(inherited));
  EXPECT_EQ(Imp(&AnswerA), class_getMethodImplementation(b, answer_));
  EXPECT_STREQ("@16@0:8", method_getTypeEncoding(inherited));
  EXPECT_EQ(answer_, method_getName(inherited));
  EXPECT_TRUE(class_respondsToSelector(b, answer_));

  // A class's own method: a second add fails and changes nothing; an
  // inherited one is overridden by an add.
  EXPECT_FALSE(class_addMethod(a, answer_, Imp(&AnswerB), "@16@0:8"));
  EXPECT_EQ(Imp(&AnswerA), class_getMethodImplementation(a, answer_));
  EXPECT_TRUE(class_addMethod(b, answer_, Imp(&AnswerB), "@16@0:8"));
  EXPECT_EQ(Imp(&AnswerB), class_getMethodImplementation(b, answer_));
  // The override went into b's table, which a look-up from a does not visit.
  EXPECT_EQ(Imp(&AnswerA), class_getMethodImplementation(a, answer_));
}

TEST_F(RuntimeTest, MissingMethodsGiveTheForwardingEntry) {
  Class a = MakeClass(NSObjectRootClass());
  EXPECT_EQ(nullptr, class_getInstanceMethod(a, answer_));
  EXPECT_EQ(nullptr, class_getInstanceMethod(nullptr, answer_));
  EXPECT_EQ(reinterpret_cast<IMP>(&_objc_msgForward),
            class_getMethodImplementation(a, answer_));
  EXPECT_FALSE(class_respondsToSelector(a, answer_));
  EXPECT_EQ(nullptr, method_getImplementation(nullptr));
  EXPECT_EQ(nullptr, method_getTypeEncoding(nullptr));

  ScopedTypeRef<Object*> object = MakeObject(a);
  EXPECT_FALSE(object->respondsToSelector(answer_));
  // Read just before the sends, since other tests may have forwarded messages too.
  const size_t forwarded = platform_testing::ForwardedMessages();
  EXPECT_EQ("nil", Answer(object.get(), answer_));
  // A message with an argument reaches the same entry.
  EXPECT_EQ(nullptr, objc_msgSend<id>(object.get(), sel_registerName("echo:"),
                                      NSString::stringWithUTF8String("x")));
  // One for the send inside Answer and one for "echo:".
  EXPECT_EQ(forwarded + 2, platform_testing::ForwardedMessages());
}

TEST_F(RuntimeTest, MessagesGoThroughTheTable) {
  Class a = MakeClass(NSObjectRootClass());
  Class b = MakeClass(a);
  Class c = MakeClass(a);
  ASSERT_TRUE(class_addMethod(a, answer_, Imp(&AnswerA), "@16@0:8"));
  // c has a method of its own with the same implementation as a's, so the three objects answer
  // alike until a's method is replaced.
  ASSERT_TRUE(class_addMethod(c, answer_, Imp(&AnswerA), "@16@0:8"));
  ScopedTypeRef<Object*> of_a = MakeObject(a);
  ScopedTypeRef<Object*> of_b = MakeObject(b);
  ScopedTypeRef<Object*> of_c = MakeObject(c);
  EXPECT_TRUE(of_b->respondsToSelector(answer_));

  // Replacing a's method changes how a and its subclasses that do not
  // override it answer, and nothing else.
  IMP previous = IMP();
  // The lambda writes to a local by reference, so the check below relies on the work being done
  // when this call returns.
  platform_testing::RunOnMainThread([&] {
    previous = method_setImplementation(class_getInstanceMethod(a, answer_),
                                        Imp(&AnswerB));
  });
  EXPECT_EQ(Imp(&AnswerA), previous);
  EXPECT_EQ("B", Answer(of_a.get(), answer_));
  EXPECT_EQ("B", Answer(of_b.get(), answer_));
  // c's own Method is a separate entry with its own implementation, which the exchange on a's did
  // not touch.
  EXPECT_EQ("A", Answer(of_c.get(), answer_));

  // Arguments pass through; a nil receiver answers nil without a call.
  SEL echo = sel_registerName("echo:");
  // Imp takes only functions without message arguments, so Echo is cast here directly. The send
  // below passes an NSString*, which makes objc_msgSend cast back to Echo's exact type.
  ASSERT_TRUE(
      class_addMethod(b, echo, reinterpret_cast<IMP>(&Echo), "@24@0:8@16"));
  NSString* text = NSString::stringWithUTF8String("text");
  EXPECT_EQ(text, objc_msgSend<id>(of_b.get(), echo, text));
  const size_t forwarded = platform_testing::ForwardedMessages();
  // The selector exists on b, but with no receiver there is no class to search; the unchanged
  // count shows that the forwarding entry was not reached either.
  EXPECT_EQ(nullptr, objc_msgSend<id>(nullptr, echo, text));
  EXPECT_EQ(forwarded, platform_testing::ForwardedMessages());
}

// Building a class before it is registered is anyone's business; changing a
// registered class's table is main-thread work, and the stand-in counts what
// happens elsewhere.
TEST_F(RuntimeTest, ChangesToRegisteredClassesOffTheMainThreadAreCounted) {
  const size_t before = platform_testing::MethodChangesOffMainThread();
  Class building = objc_allocateClassPair(
      NSObjectRootClass(),
      platform_testing::UniqueClassName("RuntimeTest").c_str(), 0);
  // Made on the test's own thread, yet not counted, because the class is not registered at this
  // point.
  ASSERT_TRUE(class_addMethod(building, answer_, Imp(&AnswerA), "@16@0:8"));
  objc_registerClassPair(building);
  EXPECT_EQ(before, platform_testing::MethodChangesOffMainThread());

  Class registered = MakeClass(NSObjectRootClass());
  platform_testing::RunOnMainThread([&] {
    // A failed ASSERT_TRUE leaves only the lambda, not the test.
    ASSERT_TRUE(class_addMethod(registered, answer_, Imp(&AnswerA), "@16@0:8"));
    method_setImplementation(class_getInstanceMethod(registered, answer_),
                             Imp(&AnswerB));
  });
  EXPECT_EQ(before, platform_testing::MethodChangesOffMainThread());

  // Repeats both kinds of change on the test's own thread, which is not the main thread here.
  method_setImplementation(class_getInstanceMethod(registered, answer_),
                           Imp(&AnswerA));
  EXPECT_TRUE(class_addMethod(registered, sel_registerName("other"),
                              Imp(&AnswerA), "@16@0:8"));
  // One for the replaced implementation and one for the added method, so 5 before would be 7 now.
  EXPECT_EQ(before + 2, platform_testing::MethodChangesOffMainThread());
}

}  // namespace
