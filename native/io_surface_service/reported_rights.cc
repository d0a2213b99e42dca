#include "native/io_surface_service/reported_rights.h"

#include "base/no_destructor.h"
#include "platform/mach/mach_port.h"

namespace {

// Whether `name` still holds a user reference of a send right, or of the
// dead name that a send right to a port that died becomes: then its slot
// cannot have been given to another right.
bool HoldsReference(mach_port_name_t name) {
  for (mach_port_right_t right :
       {MACH_PORT_RIGHT_SEND, MACH_PORT_RIGHT_DEAD_NAME}) {
    mach_port_urefs_t refs = 0;
    if (mach_port_get_refs(mach_task_self_, name, right, &refs) ==
            KERN_SUCCESS &&
        refs > 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

ReportedRights* ReportedRights::Get() {
  static NoDestructor<ReportedRights> record;
  return record.get();
}

void ReportedRights::Add(mach_port_name_t name) {
  MutexLock lock(&mutex_);
  ++counts_[name];
}

bool ReportedRights::Release(mach_port_name_t name) {
  MutexLock lock(&mutex_);
  auto entry = counts_.find(name);
  if (entry == counts_.end()) {
    return false;
  }
  --entry->second;
  mach_port_deallocate(mach_task_self_, name);
  Forget(name);
  return true;
}

void ReportedRights::Use(mach_port_name_t name) {
  MutexLock lock(&mutex_);
  mach_port_deallocate(mach_task_self_, name);
  auto entry = counts_.find(name);
  if (entry != counts_.end()) {
    --entry->second;
    Forget(name);
  }
}

uint32_t ReportedRights::CountForTesting(mach_port_name_t name) {
  MutexLock lock(&mutex_);
  auto entry = counts_.find(name);
  return entry == counts_.end() ? 0 : entry->second;
}

void ReportedRights::Forget(mach_port_name_t name) {
  auto entry = counts_.find(name);
  if (entry != counts_.end() && (entry->second == 0 || !HoldsReference(name))) {
    counts_.erase(entry);
  }
}
