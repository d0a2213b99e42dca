// update_surface of whole frames against one memcpy of the same number of
// bytes into a buffer that is already in use, timed alternately in one run
// (bench/paired_timing.h). The counter "time_ratio" is update_surface's time
// over memcpy's (lower is better): what the path adds to the one copy that it
// must make. The target, at most 1.15, is for 3840x2160 frames; 1920x1080 is
// shown for information.

#include <string.h>

#include <vector>

#include "bench/paired_timing.h"
#include "benchmark/benchmark.h"
#include "native/shared_memory/shared_memory_manager.h"
#include "native/shared_memory/testing/scoped_shm_object.h"
#include "native/toolkit.h"

using native_testing::CountingBytes;
using native_testing::ScopedShmObject;

namespace {

void BM_UpdateSurfaceVsMemcpy(benchmark::State& state) {
  const int32_t width = static_cast<int32_t>(state.range(0));
  const int32_t height = static_cast<int32_t>(state.range(1));
  const int32_t bytes = width * height * 4;
  ScopedShmObject object("bench", CountingBytes(bytes));
  const int64_t memory_id = open_memory(object.c_name(), bytes);
  if (!object.created() || memory_id == 0) {
    state.SkipWithError("cannot open the segment");
    return;
  }
  const uint8_t* source =
      SharedMemoryManager::Get()->GetMemory(memory_id)->GetData();
  std::vector<uint8_t> destination(bytes, 0);
  const int64_t view_id = create_ns_view(0, 0, width, height);

  auto present = [&] {
    update_surface(view_id, width, height, memory_id, false, 1.0f);
  };
  auto copy = [&] { memcpy(destination.data(), source, bytes); };
  const PairedSeconds seconds = TimeAgainstBaseline(state, present, copy);
  state.SetBytesProcessed(state.iterations() * int64_t{bytes});
  state.counters["time_ratio"] = seconds.measured / seconds.baseline;
  state.counters["memcpy_ms"] =
      seconds.baseline * 1e3 / static_cast<double>(state.iterations());
  delete_ns_view(view_id);
  close_memory(memory_id);
}

BENCHMARK(BM_UpdateSurfaceVsMemcpy)
    ->Args({3840, 2160})
    ->Args({1920, 1080})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
