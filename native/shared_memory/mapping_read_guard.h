// Reads from a segment's mapping that a writer shrinking the object cannot
// turn into a crash of this process.
//
// The engine's processes own the objects behind the segments and may cut one
// shorter (ftruncate) at any moment; a read of a page past the new end then
// raises SIGBUS. While a MappingReadGuard lives on a thread, such a fault of
// that thread inside the guarded mapping is repaired by the SIGBUS handler:
// the pages from the faulting one to the mapping's end are replaced by private
// zero pages and the read goes on, reading zeros there. The mapping keeps
// those pages, so later reads of them read zeros too; pages before the fault
// stay shared with the writer.
//
// Every other SIGBUS (another thread's, another address's, one sent by a
// process) goes to the disposition that was in place when the handler was
// installed: a handler, called as the kernel would call it (SA_SIGINFO or
// not, its mask, SA_NODEFER, SA_RESETHAND), or the default action, which ends
// the process. Installing a handler for SIGBUS later replaces this one; a Java
// VM run with -Xcheck:jni wants its signal-chaining library (libjsig)
// preloaded for that reason.

#ifndef NATIVE_SHARED_MEMORY_MAPPING_READ_GUARD_H_
#define NATIVE_SHARED_MEMORY_MAPPING_READ_GUARD_H_

#include <stddef.h>
#include <stdint.h>

#include <atomic>

#include "native/shared_memory/shared_memory_segment.h"

// Installs the SIGBUS handler, once per process; later calls return at once.
// Any thread. Segments call it when they are mapped, before any read.
void InstallMappingReadFaultHandler();

// Marks the calling thread as reading `segment`'s mapping for the guard's
// life. Made and destroyed on one thread, around the copy; guards nest. The
// segment must stay mapped while the guard lives; an unmapped one is not
// guarded. The cost is setting and clearing one per-thread pointer.
class MappingReadGuard {
 public:
  explicit MappingReadGuard(SharedMemorySegment& segment);
  MappingReadGuard(const MappingReadGuard&) = delete;
  MappingReadGuard& operator=(const MappingReadGuard&) = delete;
  // When a fault was repaired during the guard, and it is the segment's
  // first, records it once at ERROR in the engine logging (here, on the
  // reading thread, never in the handler).
  ~MappingReadGuard();

  // What the handler knows of a read in progress. Written before it is
  // published to the handler, which only sets `repaired`.
  struct Read {
    const uint8_t* begin = nullptr;
    size_t length = 0;
    int protection = 0;
    std::atomic<bool> repaired{false};
    // The guard this one nests in, or null.
    Read* outer = nullptr;
  };

 private:
  SharedMemorySegment& segment_;
  Read read_;
};

#endif  // NATIVE_SHARED_MEMORY_MAPPING_READ_GUARD_H_
