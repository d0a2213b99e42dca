/*
 * Keeps one process-wide table of selectors, classes and methods behind a single mutex, and builds
 * the runtime's C functions on it. A message send takes the lock only to find its method, walking
 * from the class up through its superclasses; the implementation is then read from an atomic that
 * method_setImplementation may swap at the same time. A class is allocated first and registered
 * later, and methods can be added at either stage. Two atomic counters outside the lock record
 * forwarded messages and changes made to registered classes off the main thread.
 */
#include "platform/objc/runtime.h"

#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <memory>
#include <unordered_map>
#include <utility>

#include "base/mutex.h"
#include "base/no_destructor.h"
#include "base/thread_annotations.h"
#include "platform/dispatch/dispatch.h"

struct objc_selector {
  explicit objc_selector(std::string selector_name)
      : name(std::move(selector_name)) {}
  // Const, because sel_getName hands out a pointer into it without holding the lock.
  const std::string name;
};

struct objc_method {
  objc_method(Class method_owner,
              SEL method_name,
              IMP method_imp,
              std::string method_types)
      : owner(method_owner),
        name(method_name),
        imp(method_imp),
        types(std::move(method_types)) {}
  // The class whose table holds the method, which may be a superclass of the one it was looked up
  // through; method_setImplementation asks whether this class is registered.
  const Class owner;
  const SEL name;
  // Atomic so that a message send never needs the runtime's lock to call
  // what it found.
  std::atomic<IMP> imp;
  const std::string types;
};

namespace {

std::atomic<size_t> g_forwarded_messages{0};
std::atomic<size_t> g_method_changes_off_main_thread{0};

struct ClassData {
  bool registered = false;
  // The class's own methods; each is owned here and never freed, since
  // callers keep Method values.
  std::vector<std::unique_ptr<objc_method>> methods;
};

// Every class, selector and method table. One lock for all: look-ups are
// short and the stand-in's classes are few.
class Runtime {
 public:
  SEL Selector(const char* name) EXCLUDES(mutex_) {
    MutexLock lock(&mutex_);
    // A new name gets an empty slot here, filled below. The selector lives on the heap, so its
    // address stays the same when the map grows.
    std::unique_ptr<objc_selector>& selector = selectors_[name];
    if (!selector) {
      selector = std::make_unique<objc_selector>(name);
    }
    return selector.get();
  }

  Class Allocate(Class superclass, const char* name) EXCLUDES(mutex_) {
    MutexLock lock(&mutex_);
    // One step both tests the name and reserves it. The null placeholder is replaced before the
    // lock is released, so no other thread sees it. A name is taken from here on, even while its
    // class is unregistered.
    auto [it, inserted] = names_.emplace(name, nullptr);
    if (!inserted) {
      return nullptr;
    }
    // Classes are constants (never deallocated), so alloc's reference is
    // never dropped.
    it->second = NSObject::alloc<objc_class>(superclass, name);
    // DataLocked aborts for a class without this entry, so it must exist before the class is
    // returned.
    classes_.emplace(it->second, ClassData());
    return it->second;
  }

  void Register(Class cls) EXCLUDES(mutex_) {
    MutexLock lock(&mutex_);
    DataLocked(cls).registered = true;
  }

  Class Find(const char* name) EXCLUDES(mutex_) {
    MutexLock lock(&mutex_);
    auto it = names_.find(name);
    if (it == names_.end() || !DataLocked(it->second).registered) {
      return nullptr;
    }
    return it->second;
  }

  Method Lookup(Class cls, SEL selector) EXCLUDES(mutex_) {
    MutexLock lock(&mutex_);
    // The nearest class wins: for b below a, b's table is searched first, then a's. A root class
    // has a null superclass, which ends the walk.
    for (; cls; cls = cls->superclass()) {
      if (Method method = OwnMethodLocked(cls, selector)) {
        return method;
      }
    }
    return nullptr;
  }

  bool Add(Class cls, SEL selector, IMP imp, const char* types)
      EXCLUDES(mutex_) {
    MutexLock lock(&mutex_);
    // Looks only in the class's own table, so that an inherited method can be overridden. A
    // refused add returns before the thread check and is not counted.
    if (OwnMethodLocked(cls, selector)) {
      return false;
    }
    ClassData& data = DataLocked(cls);
    if (data.registered) {
      CheckChangeThread();
    }
    data.methods.push_back(
        std::make_unique<objc_method>(cls, selector, imp, types ? types : ""));
    return true;
  }

  bool IsRegistered(Class cls) EXCLUDES(mutex_) {
    MutexLock lock(&mutex_);
    return DataLocked(cls).registered;
  }

  static void CheckChangeThread() {
    if (pthread_main_np() != 1) {
      g_method_changes_off_main_thread.fetch_add(1);
    }
  }

 private:
  // The reference points into classes_, so it may be used only while the lock is held. A pointer
  // that Allocate did not make, null included, ends the process.
  ClassData& DataLocked(Class cls) REQUIRES(mutex_) {
    auto it = classes_.find(cls);
    if (it == classes_.end()) {
      fprintf(stderr, "platform: %p is not a class\n", static_cast<void*>(cls));
      abort();
    }
    return it->second;
  }

  // Comparing addresses is enough, since Selector gives one object per name.
  Method OwnMethodLocked(Class cls, SEL selector) REQUIRES(mutex_) {
    for (const std::unique_ptr<objc_method>& method : DataLocked(cls).methods) {
      if (method->name == selector) {
        return method.get();
      }
    }
    return nullptr;
  }

  Mutex mutex_;
  std::unordered_map<std::string, std::unique_ptr<objc_selector>> selectors_
      GUARDED_BY(mutex_);
  std::unordered_map<std::string, Class> names_ GUARDED_BY(mutex_);
  std::unordered_map<Class, ClassData> classes_ GUARDED_BY(mutex_);
};

Runtime& GetRuntime() {
  static NoDestructor<Runtime> runtime;
  return *runtime;
}

}  // namespace

objc_class::objc_class(Class superclass, std::string name)
    : superclass_(superclass), name_(std::move(name)) {
  MakeConstant();
}

objc_class::~objc_class() = default;

SEL sel_registerName(const char* name) {
  return GetRuntime().Selector(name);
}

const char* sel_getName(SEL selector) {
  return selector->name.c_str();
}

Class NSObjectRootClass() {
  // Built by the first call, and only once even when threads race. The name must still be free
  // then: a null class would abort in registration.
  static Class root = [] {
    Class cls = objc_allocateClassPair(nullptr, "NSObject", 0);
    objc_registerClassPair(cls);
    return cls;
  }();
  return root;
}

Class objc_allocateClassPair(Class superclass,
                             const char* name,
                             size_t extra_bytes) {
  if (extra_bytes != 0) {
    fprintf(stderr, "platform: classes take no extra bytes here\n");
    abort();
  }
  return GetRuntime().Allocate(superclass, name);
}

void objc_registerClassPair(Class cls) {
  GetRuntime().Register(cls);
}

Class objc_getClass(const char* name) {
  return GetRuntime().Find(name);
}

const char* class_getName(Class cls) {
  return cls ? cls->name().c_str() : "nil";
}

Class class_getSuperclass(Class cls) {
  return cls ? cls->superclass() : nullptr;
}

Method class_getInstanceMethod(Class cls, SEL selector) {
  return cls ? GetRuntime().Lookup(cls, selector) : nullptr;
}

// A missing method becomes the forwarding entry rather than null, so objc_msgSend calls the result
// without a check.
IMP class_getMethodImplementation(Class cls, SEL selector) {
  Method method = class_getInstanceMethod(cls, selector);
  return method ? method_getImplementation(method)
                : reinterpret_cast<IMP>(&_objc_msgForward);
}

bool class_addMethod(Class cls,
                     SEL selector,
                     IMP implementation,
                     const char* types) {
  return cls && GetRuntime().Add(cls, selector, implementation, types);
}

bool class_respondsToSelector(Class cls, SEL selector) {
  return class_getInstanceMethod(cls, selector) != nullptr;
}

// The method must not be null, unlike in the getters below. IsRegistered takes and releases the
// lock; the exchange needs none. Being one atomic step, it gives two racing callers different
// predecessors, so neither replacement is lost to a caller that chains to the previous one. A
// thread that loads the new pointer also sees what was written before the exchange.
IMP method_setImplementation(Method method, IMP implementation) {
  if (GetRuntime().IsRegistered(method->owner)) {
    Runtime::CheckChangeThread();
  }
  return method->imp.exchange(implementation, std::memory_order_acq_rel);
}

IMP method_getImplementation(Method method) {
  return method ? method->imp.load(std::memory_order_acquire) : nullptr;
}

const char* method_getTypeEncoding(Method method) {
  return method ? method->types.c_str() : nullptr;
}

SEL method_getName(Method method) {
  return method ? method->name : nullptr;
}

Class object_getClass(const NSObject* object) {
  return object ? object->class_() : nullptr;
}

Class object_setClass(NSObject* object, Class cls) {
  if (!object) {
    return nullptr;
  }
  Class previous = object->class_();
  // Later messages to the object are looked up in `cls`, because objc_msgSend asks for the class
  // at each send.
  object->isa_.store(cls, std::memory_order_release);
  return previous;
}

// Called through function pointers of every message's type, as the
// platform's assembly entry is; it reads only the receiver and the selector,
// which every such type passes first.
#if defined(__clang__)
__attribute__((no_sanitize("function")))
#endif
id _objc_msgForward(id receiver, SEL selector) {
  g_forwarded_messages.fetch_add(1);
  return nullptr;
}

size_t ForwardedMessageCount() {
  return g_forwarded_messages.load();
}

size_t MethodChangesOffMainThreadCount() {
  return g_method_changes_off_main_thread.load();
}
