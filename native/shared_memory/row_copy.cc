/*
 * Copies bytes with memcpy or with SSE2 and AVX2 loops, picked at run time by what the processor
 * supports. CopyRow and CopyFrame read the process-wide active copier and go through CopyBytes,
 * which gives ranges of 128 bytes or more to a vector loop and the rest to memcpy. Of the two,
 * CopyFrame alone turns to streaming stores, from a threshold derived once from the cache size.
 * Source and destination must not overlap.
 */
#include "native/shared_memory/row_copy.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <string>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

#if defined(__x86_64__)

// Both vector copiers: the first and last vector of the range are copied
// with unaligned stores, everything between them with stores aligned to the
// vector size, four vectors a step. Sizes below kSmall go to memcpy, which
// copies them with a few vector moves of its own and never `rep movsb`.
constexpr size_t kSmall = 128;

// Needs `size` to be at least one vector; CopyBytes calls it from kSmall up. Example: 130 bytes to
// an address ending in 5 give skip = 11 and left = 119 rounded down to 112. The loops write bytes
// 11 to 122, the head covers 0 to 15 and the tail 114 to 129.
__attribute__((target("sse2"))) void CopySse2(uint8_t* destination,
                                              const uint8_t* source,
                                              size_t size,
                                              bool streaming) {
  using V = __m128i;
  constexpr size_t kVector = sizeof(V);
  const V head = _mm_loadu_si128(reinterpret_cast<const V*>(source));
  const V tail =
      _mm_loadu_si128(reinterpret_cast<const V*>(source + size - kVector));
  // 1 to 16 bytes up to the next aligned vector; the head covers them.
  const size_t skip =
      kVector - (reinterpret_cast<uintptr_t>(destination) & (kVector - 1));
  // Only the destination is aligned by the skip. The source may sit at any offset, hence the
  // unaligned loads throughout; the aligned and streaming stores would fault on an unaligned
  // address.
  uint8_t* to = destination + skip;
  const uint8_t* from = source + skip;
  // The aligned vectors that end at or before the tail's end.
  size_t left = (size - skip) & ~(kVector - 1);
  if (streaming) {
    for (; left >= 4 * kVector; left -= 4 * kVector) {
      V a = _mm_loadu_si128(reinterpret_cast<const V*>(from));
      V b = _mm_loadu_si128(reinterpret_cast<const V*>(from + kVector));
      V c = _mm_loadu_si128(reinterpret_cast<const V*>(from + 2 * kVector));
      V d = _mm_loadu_si128(reinterpret_cast<const V*>(from + 3 * kVector));
      _mm_stream_si128(reinterpret_cast<V*>(to), a);
      _mm_stream_si128(reinterpret_cast<V*>(to + kVector), b);
      _mm_stream_si128(reinterpret_cast<V*>(to + 2 * kVector), c);
      _mm_stream_si128(reinterpret_cast<V*>(to + 3 * kVector), d);
      from += 4 * kVector;
      to += 4 * kVector;
    }
    // At most three vectors are left here.
    for (; left > 0; left -= kVector) {
      _mm_stream_si128(reinterpret_cast<V*>(to),
                       _mm_loadu_si128(reinterpret_cast<const V*>(from)));
      from += kVector;
      to += kVector;
    }
    // Streaming stores are weakly ordered: make them visible before the
    // buffer is handed on.
    _mm_sfence();
  } else {
    for (; left >= 4 * kVector; left -= 4 * kVector) {
      V a = _mm_loadu_si128(reinterpret_cast<const V*>(from));
      V b = _mm_loadu_si128(reinterpret_cast<const V*>(from + kVector));
      V c = _mm_loadu_si128(reinterpret_cast<const V*>(from + 2 * kVector));
      V d = _mm_loadu_si128(reinterpret_cast<const V*>(from + 3 * kVector));
      _mm_store_si128(reinterpret_cast<V*>(to), a);
      _mm_store_si128(reinterpret_cast<V*>(to + kVector), b);
      _mm_store_si128(reinterpret_cast<V*>(to + 2 * kVector), c);
      _mm_store_si128(reinterpret_cast<V*>(to + 3 * kVector), d);
      from += 4 * kVector;
      to += 4 * kVector;
    }
    for (; left > 0; left -= kVector) {
      _mm_store_si128(reinterpret_cast<V*>(to),
                      _mm_loadu_si128(reinterpret_cast<const V*>(from)));
      from += kVector;
      to += kVector;
    }
  }
  // These fill the unaligned edges and may overlap what the loops wrote, with bytes from the same
  // source positions.
  _mm_storeu_si128(reinterpret_cast<V*>(destination), head);
  _mm_storeu_si128(reinterpret_cast<V*>(destination + size - kVector), tail);
}

// The plan of CopySse2 with 32-byte vectors. The target attribute allows AVX2 instructions in this
// function alone, so it may be called only where HasAvx2 holds. At 128 bytes `left` is at most 96,
// so the four-vector step is not reached and single vectors do the work.
__attribute__((target("avx2"))) void CopyAvx2(uint8_t* destination,
                                              const uint8_t* source,
                                              size_t size,
                                              bool streaming) {
  using V = __m256i;
  constexpr size_t kVector = sizeof(V);
  const V head = _mm256_loadu_si256(reinterpret_cast<const V*>(source));
  const V tail =
      _mm256_loadu_si256(reinterpret_cast<const V*>(source + size - kVector));
  const size_t skip =
      kVector - (reinterpret_cast<uintptr_t>(destination) & (kVector - 1));
  uint8_t* to = destination + skip;
  const uint8_t* from = source + skip;
  size_t left = (size - skip) & ~(kVector - 1);
  if (streaming) {
    for (; left >= 4 * kVector; left -= 4 * kVector) {
      V a = _mm256_loadu_si256(reinterpret_cast<const V*>(from));
      V b = _mm256_loadu_si256(reinterpret_cast<const V*>(from + kVector));
      V c = _mm256_loadu_si256(reinterpret_cast<const V*>(from + 2 * kVector));
      V d = _mm256_loadu_si256(reinterpret_cast<const V*>(from + 3 * kVector));
      _mm256_stream_si256(reinterpret_cast<V*>(to), a);
      _mm256_stream_si256(reinterpret_cast<V*>(to + kVector), b);
      _mm256_stream_si256(reinterpret_cast<V*>(to + 2 * kVector), c);
      _mm256_stream_si256(reinterpret_cast<V*>(to + 3 * kVector), d);
      from += 4 * kVector;
      to += 4 * kVector;
    }
    for (; left > 0; left -= kVector) {
      _mm256_stream_si256(reinterpret_cast<V*>(to),
                          _mm256_loadu_si256(reinterpret_cast<const V*>(from)));
      from += kVector;
      to += kVector;
    }
    // Orders the streaming stores before later ones, as in CopySse2.
    _mm_sfence();
  } else {
    for (; left >= 4 * kVector; left -= 4 * kVector) {
      V a = _mm256_loadu_si256(reinterpret_cast<const V*>(from));
      V b = _mm256_loadu_si256(reinterpret_cast<const V*>(from + kVector));
      V c = _mm256_loadu_si256(reinterpret_cast<const V*>(from + 2 * kVector));
      V d = _mm256_loadu_si256(reinterpret_cast<const V*>(from + 3 * kVector));
      _mm256_store_si256(reinterpret_cast<V*>(to), a);
      _mm256_store_si256(reinterpret_cast<V*>(to + kVector), b);
      _mm256_store_si256(reinterpret_cast<V*>(to + 2 * kVector), c);
      _mm256_store_si256(reinterpret_cast<V*>(to + 3 * kVector), d);
      from += 4 * kVector;
      to += 4 * kVector;
    }
    for (; left > 0; left -= kVector) {
      _mm256_store_si256(reinterpret_cast<V*>(to),
                         _mm256_loadu_si256(reinterpret_cast<const V*>(from)));
      from += kVector;
      to += kVector;
    }
  }
  _mm256_storeu_si256(reinterpret_cast<V*>(destination), head);
  _mm256_storeu_si256(reinterpret_cast<V*>(destination + size - kVector), tail);
}

bool HasAvx2() {
  return __builtin_cpu_supports("avx2");
}

#endif  // defined(__x86_64__)

RowCopier FastestRowCopier() {
#if defined(__x86_64__)
  // SSE2 needs no check, being part of every x86-64 processor.
  return HasAvx2() ? RowCopier::kAvx2 : RowCopier::kSse2;
#else
  return RowCopier::kPortable;
#endif
}

std::atomic<RowCopier>& ActiveCopier() {
  // Initialized on first use, and once even when several threads arrive together, so the processor
  // is asked before any copy depends on the answer.
  static std::atomic<RowCopier> active{FastestRowCopier()};
  return active;
}

bool IsAvailable(RowCopier copier) {
  switch (copier) {
    case RowCopier::kPortable:
      return true;
#if defined(__x86_64__)
    case RowCopier::kSse2:
      return true;
    case RowCopier::kAvx2:
      return HasAvx2();
#else
    case RowCopier::kSse2:
    case RowCopier::kAvx2:
      return false;
#endif
  }
  // Reached only by a value that is none of the enumerators.
  return false;
}

// The size of the highest-level cache that sysfs lists for CPU 0, 0 when it
// lists none. sysfs rather than sysconf: under some hypervisors glibc's
// CPUID-based answer is many times the real size.
size_t LastLevelCacheSize() {
  int best_level = 0;
  size_t best_size = 0;
  // The index directories are numbered without gaps, so the first missing one ends the search.
  for (int index = 0; index < 16; ++index) {
    const std::string directory =
        "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index);
    FILE* level_file = fopen((directory + "/level").c_str(), "re");
    if (!level_file) {
      break;
    }
    int level = 0;
    const bool read_level = fscanf(level_file, "%d", &level) == 1;
    fclose(level_file);
    FILE* size_file = fopen((directory + "/size").c_str(), "re");
    if (!size_file) {
      continue;
    }
    unsigned long long amount = 0;
    char unit = 0;
    // Reads text such as "32768K" as a number and a unit; without a unit the number counts as
    // bytes. 32768K becomes 32768 << 10 = 33554432.
    const int fields = fscanf(size_file, "%llu%c", &amount, &unit);
    fclose(size_file);
    // Skips entries that could not be read and levels below the best so far. Among entries of one
    // level the last one wins.
    if (!read_level || fields < 1 || level < best_level) {
      continue;
    }
    if (fields == 2 && (unit == 'K' || unit == 'k')) {
      amount <<= 10;
    } else if (fields == 2 && (unit == 'M' || unit == 'm')) {
      amount <<= 20;
    }
    best_level = level;
    best_size = static_cast<size_t>(amount);
  }
  // Falls back to sysconf when sysfs gave nothing. Its -1 or 0 for an unknown size becomes 0,
  // which StreamingThreshold replaces with a fixed value.
  if (best_size == 0) {
    const long reported = sysconf(_SC_LEVEL3_CACHE_SIZE);
    best_size = reported > 0 ? static_cast<size_t>(reported) : 0;
  }
  return best_size;
}

}  // namespace

std::vector<RowCopier> AvailableRowCopiers() {
  std::vector<RowCopier> copiers;
  for (RowCopier copier :
       {RowCopier::kPortable, RowCopier::kSse2, RowCopier::kAvx2}) {
    if (IsAvailable(copier)) {
      copiers.push_back(copier);
    }
  }
  return copiers;
}

RowCopier ActiveRowCopier() {
  return ActiveCopier().load(std::memory_order_relaxed);
}

// Returns the copier that was active before, so a caller can put it back by passing the result in
// again. An unavailable copier changes nothing, and the current one is returned. Relaxed order is
// enough, as the value publishes no other data.
RowCopier SetActiveRowCopier(RowCopier copier) {
  if (!IsAvailable(copier)) {
    return ActiveRowCopier();
  }
  return ActiveCopier().exchange(copier, std::memory_order_relaxed);
}

void CopyBytes(RowCopier copier,
               CopyStores stores,
               uint8_t* destination,
               const uint8_t* source,
               size_t size) {
#if defined(__x86_64__)
  // Small ranges and kPortable fall through to memcpy, where `stores` has no effect.
  if (size >= kSmall) {
    const bool streaming = stores == CopyStores::kStreaming;
    if (copier == RowCopier::kAvx2) {
      CopyAvx2(destination, source, size, streaming);
      return;
    }
    if (copier == RowCopier::kSse2) {
      CopySse2(destination, source, size, streaming);
      return;
    }
  }
#endif
  // memcpy must not be given null pointers even for a size of 0, which an empty buffer may have.
  if (size > 0) {
    memcpy(destination, source, size);
  }
}

void CopyRow(uint8_t* destination, const uint8_t* source, size_t size) {
  CopyBytes(ActiveRowCopier(), CopyStores::kCached, destination, source, size);
}

// Streaming stores bypass the cache, which pays for frames large enough to push other data out of
// it.
void CopyFrame(uint8_t* destination, const uint8_t* source, size_t size) {
  CopyBytes(ActiveRowCopier(),
            size >= StreamingThreshold() ? CopyStores::kStreaming
                                         : CopyStores::kCached,
            destination, source, size);
}

size_t StreamingThreshold() {
  // Worked out on the first call and kept, so sysfs is read once per process. A cache of 32 MiB
  // gives 4 MiB, the same as the value used when the size is unknown.
  static const size_t threshold = [] {
    const size_t cache = LastLevelCacheSize();
    return cache > 0 ? cache / 8 : size_t{4} << 20;
  }();
  return threshold;
}
