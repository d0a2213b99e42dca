// The cost of the SIGBUS guard around a read of a segment: making and
// dropping one MappingReadGuard, which every frame copy does once. Compare
// with the frame copies of update_pixels_benchmark and
// update_surface_benchmark (hundreds of microseconds and more).

#include <memory>

#include "benchmark/benchmark.h"
#include "native/shared_memory/mapping_read_guard.h"
#include "native/shared_memory/shared_memory_segment.h"
#include "native/shared_memory/testing/scoped_shm_object.h"

using native_testing::CountingBytes;
using native_testing::ScopedShmObject;

namespace {

void BM_MappingReadGuard(benchmark::State& state) {
  ScopedShmObject object("bench-guard", CountingBytes(4096));
  std::unique_ptr<SharedMemorySegment> segment =
      OpenSharedMemorySegment(object.name(), object.size(), nullptr, true);
  if (!segment) {
    state.SkipWithError("cannot open the segment");
    return;
  }
  for (auto _ : state) {
    MappingReadGuard guard(*segment);
    benchmark::DoNotOptimize(segment->GetData()[0]);
  }
}

BENCHMARK(BM_MappingReadGuard);

}  // namespace

BENCHMARK_MAIN();
