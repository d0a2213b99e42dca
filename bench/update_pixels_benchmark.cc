// update_pixels of whole frames against the machine's copy speed, timed
// alternately in one run (bench/paired_timing.h). The baseline is a per-row
// memcpy from the segment into a page-aligned buffer. The measured copy
// goes into a page-aligned buffer or 16 bytes past a page boundary, where
// glibc's malloc puts a block this large that it maps for itself (whether a
// real malloc does depends on what the process freed before, so the offset
// is made, not hoped for): a Java array or a caller's heap buffer is rarely
// at the segment's offset within a page. Each case runs with the portable
// copier (plain memcpy) and with the fastest one on this CPU. The counter
// "throughput_ratio" is the baseline's time over update_pixels' time (higher is
// better; target: at least 0.95 into either destination with the fastest
// copier).

#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>

#include "bench/paired_timing.h"
#include "benchmark/benchmark.h"
#include "native/shared_memory/row_copy.h"
#include "native/shared_memory/shared_memory_manager.h"
#include "native/shared_memory/testing/scoped_shm_object.h"
#include "native/toolkit.h"

using native_testing::CountingBytes;
using native_testing::ScopedShmObject;

namespace {

enum Destination { kAligned, kMallocOffset };
constexpr size_t kMallocPlacement = 16;
enum Copier { kPortable, kFastest };

struct FreeDeleter {
  void operator()(void* block) const { free(block); }
};
using Buffer = std::unique_ptr<uint8_t, FreeDeleter>;

Buffer AlignedBuffer(size_t size) {
  void* block = nullptr;
  return Buffer(posix_memalign(&block, 4096, size) == 0
                    ? static_cast<uint8_t*>(block)
                    : nullptr);
}

void BM_UpdatePixels(benchmark::State& state) {
  const int32_t width = static_cast<int32_t>(state.range(0));
  const int32_t height = static_cast<int32_t>(state.range(1));
  const auto destination_kind = static_cast<Destination>(state.range(2));
  const auto copier_kind = static_cast<Copier>(state.range(3));
  const int32_t bytes = width * height * 4;
  ScopedShmObject object("bench", CountingBytes(bytes));
  const int64_t id = open_memory(object.c_name(), bytes);
  if (!object.created() || id == 0) {
    state.SkipWithError("cannot open the segment");
    return;
  }
  const uint8_t* source = SharedMemoryManager::Get()->GetMemory(id)->GetData();
  Buffer destination_block = AlignedBuffer(bytes + kMallocPlacement);
  uint8_t* const destination =
      destination_block.get() +
      (destination_kind == kAligned ? 0 : kMallocPlacement);
  Buffer baseline_destination = AlignedBuffer(bytes);
  const RowCopier previous = SetActiveRowCopier(
      copier_kind == kPortable ? RowCopier::kPortable
                               : AvailableRowCopiers().back());
  const size_t row_bytes = static_cast<size_t>(width) * 4;

  auto copy_with_toolkit = [&] {
    update_pixels(id, 0, 0, width, height, width, destination);
  };
  auto copy_with_memcpy = [&] {
    for (int32_t row = 0; row < height; ++row) {
      memcpy(baseline_destination.get() + row * row_bytes,
             source + row * row_bytes, row_bytes);
    }
  };
  // Both destinations are touched once before timing.
  copy_with_toolkit();
  copy_with_memcpy();
  const PairedSeconds seconds =
      TimeAgainstBaseline(state, copy_with_toolkit, copy_with_memcpy);
  if (memcmp(destination, object.bytes().data(), bytes) != 0) {
    state.SkipWithError("update_pixels copied wrong bytes");
  }
  SetCopyCounters(state, bytes, seconds);
  state.SetLabel(
      std::string(destination_kind == kAligned ? "aligned" : "malloc") +
      (copier_kind == kPortable ? " portable" : " fastest"));
  SetActiveRowCopier(previous);
  close_memory(id);
}

BENCHMARK(BM_UpdatePixels)
    ->ArgNames({"width", "height", "malloc", "fastest"})
    ->ArgsProduct(
        {{1920}, {1080}, {kAligned, kMallocOffset}, {kPortable, kFastest}})
    ->ArgsProduct(
        {{3840}, {2160}, {kAligned, kMallocOffset}, {kPortable, kFastest}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
