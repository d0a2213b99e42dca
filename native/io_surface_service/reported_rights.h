// The record of the send-right references that this process's IOSurface
// services reported to peers in replies to message 1 and that nothing has
// used up since. Message 2 may release only these, so that no peer can make
// this process give up a reference that no reply handed to it.

#ifndef NATIVE_IO_SURFACE_SERVICE_REPORTED_RIGHTS_H_
#define NATIVE_IO_SURFACE_SERVICE_REPORTED_RIGHTS_H_

#include <stdint.h>

#include <unordered_map>

#include "base/mutex.h"
#include "base/thread_annotations.h"
#include "platform/mach/port.h"

// One record for the process, shared by every service and kept while
// services are deleted and created again, so that a peer may release a
// name through any service. Every operation may be called from any thread;
// each one changes the record and the name's references together, under the
// record's lock, so that a reference is never taken back twice.
//
// An entry lives while it counts a reference and the name still holds a
// reference here: it goes with its last counted reference, and with the
// process's last reference of the name, so that a name whose slot is reused
// for another right later starts with no count.
class ReportedRights {
 public:
  // The process's record, built on first use and never destroyed.
  static ReportedRights* Get();

  ReportedRights() = default;
  ReportedRights(const ReportedRights&) = delete;
  ReportedRights& operator=(const ReportedRights&) = delete;

  // Counts one reference of `name`, which a message 1 brought, as handed to
  // a peer. Called before the reply goes out, so that a peer that releases
  // the name at once, through another service, finds it counted.
  void Add(mach_port_name_t name) EXCLUDES(mutex_);

  // Releases one counted reference of `name` (mach_port_deallocate) and
  // uncounts it: message 2, and a reply that could not be delivered, whose
  // reference nobody can name. False, with nothing released, when no
  // reference of `name` is counted.
  bool Release(mach_port_name_t name) EXCLUDES(mutex_);

  // Releases the reference of `name` that a view used up when it took the
  // surface (set_ns_view_surface), and uncounts one counted reference of
  // the name, if any: the process's references of one object share one name,
  // so the one used may have been the one a reply reported.
  void Use(mach_port_name_t name) EXCLUDES(mutex_);

  // How many references of `name` are counted.
  uint32_t CountForTesting(mach_port_name_t name) EXCLUDES(mutex_);

 private:
  // Drops the entry of `name` when its count is 0 or the name holds no
  // reference any more.
  void Forget(mach_port_name_t name) REQUIRES(mutex_);

  Mutex mutex_;
  std::unordered_map<mach_port_name_t, uint32_t> counts_ GUARDED_BY(mutex_);
};

#endif  // NATIVE_IO_SURFACE_SERVICE_REPORTED_RIGHTS_H_
