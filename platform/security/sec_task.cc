/*
 * Answers entitlement queries from one process-wide table of names and retained values, guarded by
 * a mutex together with two switches that force task creation or reads to fail. The table and
 * switches are consulted at each call, so a change also applies to tasks that already exist. A
 * task holds no entitlements of its own; its constructor and destructor only keep a live count,
 * which is atomic and needs no lock.
 */
#include "platform/security/sec_task.h"

#include <errno.h>

#include <atomic>
#include <map>
#include <utility>

#include "base/mutex.h"
#include "base/no_destructor.h"
#include "base/thread_annotations.h"
#include "platform/foundation/scoped_typeref.h"
#include "platform/security/sec_task_internal.h"

namespace {

struct Entitlements {
  Mutex mutex;
  std::map<std::string, ScopedTypeRef<CFTypeRef>> values GUARDED_BY(mutex);
  bool task_creation_fails GUARDED_BY(mutex) = false;
  bool read_fails GUARDED_BY(mutex) = false;
};

// Built on first use and not destroyed at exit, so code that runs late in shutdown can still use
// the table and its mutex.
Entitlements& GetEntitlements() {
  static NoDestructor<Entitlements> entitlements;
  return *entitlements;
}

std::atomic<size_t> g_live_tasks{0};

}  // namespace

SecTask::SecTask() {
  g_live_tasks.fetch_add(1);
}

SecTask::~SecTask() {
  g_live_tasks.fetch_sub(1);
}

SecTaskRef SecTaskCreateFromSelf(CFAllocatorRef /*allocator*/) {
  Entitlements& entitlements = GetEntitlements();
  {
    // The lock covers only the switch, so the task is allocated after the unlock.
    MutexLock lock(&entitlements.mutex);
    if (entitlements.task_creation_fails) {
      return nullptr;
    }
  }
  return NSObject::alloc<SecTask>();
}

CFTypeRef SecTaskCopyValueForEntitlement(SecTaskRef /*task*/,
                                         CFStringRef entitlement,
                                         CFErrorRef* error) {
  Entitlements& entitlements = GetEntitlements();
  MutexLock lock(&entitlements.mutex);
  // Checked before the lookup, so a forced failure also hides names that are in the table.
  if (entitlements.read_fails) {
    if (error) {
      *error = CFErrorCreate(kCFAllocatorDefault, kCFErrorDomainPOSIX, EPERM,
                             nullptr);
    }
    return nullptr;
  }
  // The table is keyed by UTF-8 text, so any string object with the same characters finds the
  // entry.
  auto it = entitlements.values.find(entitlement->UTF8String());
  if (it == entitlements.values.end()) {
    return nullptr;
  }
  // Retained while the lock is still held; otherwise another thread could replace the entry and
  // release the value before the caller owns a reference.
  return CFRetain(it->second.get());
}

void SetTaskEntitlement(const std::string& name, CFTypeRef value) {
  // Must be declared before the lock: locals are destroyed in reverse order, so this reference
  // goes after the mutex is free.
  ScopedTypeRef<CFTypeRef> reference(value, OwnershipPolicy::kRetain);
  Entitlements& entitlements = GetEntitlements();
  MutexLock lock(&entitlements.mutex);
  // The previous value, if any, ends up in `reference`, released after the
  // unlock.
  if (value) {
    // A new name gets an empty entry from operator[], so the swap leaves `reference` empty and
    // there is nothing to release.
    std::swap(entitlements.values[name], reference);
  } else if (auto it = entitlements.values.find(name);
             it != entitlements.values.end()) {
    // Takes the value out first, so that erase destroys an empty reference and releases nothing
    // under the lock.
    std::swap(it->second, reference);
    entitlements.values.erase(it);
  }
}

void ClearTaskEntitlements() {
  // Declared before the lock, as in SetTaskEntitlement, so the old values are released after the
  // unlock.
  std::map<std::string, ScopedTypeRef<CFTypeRef>> values;
  Entitlements& entitlements = GetEntitlements();
  MutexLock lock(&entitlements.mutex);
  values.swap(entitlements.values);
  entitlements.task_creation_fails = false;
  entitlements.read_fails = false;
}

void SetTaskCreationFails(bool fails) {
  Entitlements& entitlements = GetEntitlements();
  MutexLock lock(&entitlements.mutex);
  entitlements.task_creation_fails = fails;
}

void SetEntitlementReadFails(bool fails) {
  Entitlements& entitlements = GetEntitlements();
  MutexLock lock(&entitlements.mutex);
  entitlements.read_fails = fails;
}

size_t LiveTaskCount() {
  return g_live_tasks.load();
}
