// The one copy that every frame copy of the toolkit makes: rows out of a
// shared-memory segment, and whole frames into the buffers that images show.
//
// glibc's memcpy hands copies of a few kilobytes and more to `rep movsb`,
// which some CPUs run at a fraction of memory speed when the destination
// is not at the source's offset within a cache line, as it is not for a
// caller's malloc'd buffer. The vector copiers here load unaligned and store
// aligned, so their speed does not depend on the two addresses. The portable
// copier is plain memcpy; it is the only one off x86-64, and tests select it
// everywhere so that it stays correct.

#ifndef NATIVE_SHARED_MEMORY_ROW_COPY_H_
#define NATIVE_SHARED_MEMORY_ROW_COPY_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

enum class RowCopier {
  kPortable,  // memcpy
  kSse2,      // 16-byte vectors; every x86-64 CPU
  kAvx2,      // 32-byte vectors; x86-64 CPUs that report AVX2
};

enum class CopyStores {
  // Through the cache, for bytes that this CPU reads again soon.
  kCached,
  // Non-temporal stores that go round the cache to memory, for bytes that
  // another agent reads (the compositor). The portable copier has none and
  // stores through the cache.
  kStreaming,
};

// The copiers that this build can run on this CPU, kPortable first.
std::vector<RowCopier> AvailableRowCopiers();

// The copier that CopyRow and CopyFrame use. The fastest available one,
// unless SetActiveRowCopier chose another. Any thread.
RowCopier ActiveRowCopier();

// Makes `copier` the one that CopyRow and CopyFrame use in this process from
// now on, and returns the one used before. Returns the active one unchanged
// when `copier` is not available. For tests and benchmarks that compare the
// copiers; any thread, but copies already running may finish with the old
// one.
RowCopier SetActiveRowCopier(RowCopier copier);

// Copies `size` bytes from `source` to `destination` with `copier` (which
// must be available) and `stores`; the two ranges must not overlap. Reads
// and writes exactly those bytes, whatever the alignment of either address.
void CopyBytes(RowCopier copier,
               CopyStores stores,
               uint8_t* destination,
               const uint8_t* source,
               size_t size);

// A row that the caller reads next: the active copier, through the cache.
void CopyRow(uint8_t* destination, const uint8_t* source, size_t size);

// A whole frame into a buffer that this CPU will not read soon: the active
// copier, streaming when `size` is at least StreamingThreshold(), through
// the cache below.
void CopyFrame(uint8_t* destination, const uint8_t* source, size_t size);

// An eighth of the last-level cache as the system reports it, 4 MiB when
// nothing reports a size. A frame buffer that a view alternates with another
// and that only the compositor reads would take a quarter of the cache and
// more with its source and its twin, pushing out what this CPU does use;
// streaming it measured as fast as a memcpy that stays in the cache, and
// faster once the copy's bytes exceed the cache.
size_t StreamingThreshold();

#endif  // NATIVE_SHARED_MEMORY_ROW_COPY_H_
