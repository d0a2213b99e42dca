// update_pixels of whole frames against a plain per-row memcpy of the same
// bytes between the same two buffers, timed alternately in one run
// (bench/paired_timing.h). The counter "throughput_ratio" is memcpy's time
// over update_pixels' time, that is update_pixels' throughput over memcpy's
// (higher is better; target: at least 0.95).

#include <string.h>

#include <string>
#include <vector>

#include "bench/paired_timing.h"
#include "benchmark/benchmark.h"
#include "native/shared_memory/shared_memory_manager.h"
#include "native/shared_memory/testing/scoped_shm_object.h"
#include "native/toolkit.h"

using native_testing::CountingBytes;
using native_testing::ScopedShmObject;

namespace {

void BM_UpdatePixelsVsMemcpy(benchmark::State& state) {
  const int32_t width = static_cast<int32_t>(state.range(0));
  const int32_t height = static_cast<int32_t>(state.range(1));
  const int32_t bytes = width * height * 4;
  ScopedShmObject object("bench", CountingBytes(bytes));
  const int64_t id = open_memory(object.c_name(), bytes);
  if (!object.created() || id == 0) {
    state.SkipWithError("cannot open the segment");
    return;
  }
  const uint8_t* source = SharedMemoryManager::Get()->GetMemory(id)->GetData();
  std::vector<uint8_t> destination(bytes, 0);
  const size_t row_bytes = static_cast<size_t>(width) * 4;

  auto copy_with_toolkit = [&] {
    update_pixels(id, 0, 0, width, height, width, destination.data());
  };
  auto copy_with_memcpy = [&] {
    for (int32_t row = 0; row < height; ++row) {
      memcpy(destination.data() + row * row_bytes, source + row * row_bytes,
             row_bytes);
    }
  };
  const PairedSeconds seconds =
      TimeAgainstBaseline(state, copy_with_toolkit, copy_with_memcpy);
  SetCopyCounters(state, bytes, seconds);
  close_memory(id);
}

BENCHMARK(BM_UpdatePixelsVsMemcpy)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
