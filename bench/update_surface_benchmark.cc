// update_surface of whole frames against one memcpy of the same number of
// bytes into a buffer that is already in use. Each iteration times both, in
// alternating order, so that both see the same caches and machine load. The
// counter "ratio" is update_surface's time over memcpy's (target: at most
// 1.15): what the path adds to the one copy that it must make.

#include <string.h>

#include <chrono>
#include <vector>

#include "benchmark/benchmark.h"
#include "native/shared_memory/shared_memory_manager.h"
#include "native/shared_memory/testing/scoped_shm_object.h"
#include "native/toolkit.h"

namespace {

using Clock = std::chrono::steady_clock;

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
  auto time = [](auto&& work) {
    Clock::time_point start = Clock::now();
    work();
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(Clock::now() - start).count();
  };

  double present_seconds = 0;
  double memcpy_seconds = 0;
  bool present_first = true;
  for (auto _ : state) {
    double presented, copied;
    if (present_first) {
      presented = time(present);
      copied = time(copy);
    } else {
      copied = time(copy);
      presented = time(present);
    }
    present_first = !present_first;
    present_seconds += presented;
    memcpy_seconds += copied;
    state.SetIterationTime(presented);
  }
  state.SetBytesProcessed(state.iterations() * int64_t{bytes});
  state.counters["ratio"] = present_seconds / memcpy_seconds;
  state.counters["memcpy_ms"] =
      memcpy_seconds * 1e3 / static_cast<double>(state.iterations());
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
