// update_pixels of whole frames against a plain per-row memcpy of the same
// bytes between the same two buffers. Each iteration times both, in
// alternating order, so that both see the same caches and machine load. The
// counter "ratio" is memcpy's time over update_pixels' time, that is the
// ratio of their throughputs (target: at least 0.95).

#include <string.h>

#include <chrono>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "native/shared_memory/shared_memory_manager.h"
#include "native/shared_memory/testing/scoped_shm_object.h"
#include "native/toolkit.h"

namespace {

using Clock = std::chrono::steady_clock;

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
  auto time = [](auto&& copy) {
    Clock::time_point start = Clock::now();
    copy();
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(Clock::now() - start).count();
  };

  double toolkit_seconds = 0;
  double memcpy_seconds = 0;
  bool toolkit_first = true;
  for (auto _ : state) {
    // Alternate the order so that neither copy always finds the other's
    // bytes in the cache.
    double toolkit, baseline;
    if (toolkit_first) {
      toolkit = time(copy_with_toolkit);
      baseline = time(copy_with_memcpy);
    } else {
      baseline = time(copy_with_memcpy);
      toolkit = time(copy_with_toolkit);
    }
    toolkit_first = !toolkit_first;
    toolkit_seconds += toolkit;
    memcpy_seconds += baseline;
    state.SetIterationTime(toolkit);
  }
  state.SetBytesProcessed(state.iterations() * int64_t{bytes});
  state.counters["ratio"] = memcpy_seconds / toolkit_seconds;
  state.counters["memcpy_GBps"] =
      static_cast<double>(state.iterations()) * bytes / memcpy_seconds / 1e9;
  close_memory(id);
}

BENCHMARK(BM_UpdatePixelsVsMemcpy)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
