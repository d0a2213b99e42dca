// update_surface of whole frames against the machine's copy speed, timed
// alternately in one run (bench/paired_timing.h). The baseline is one memcpy
// of the segment into a page-aligned buffer that is already in use. The
// frames are presented from the process's initial thread and from another
// thread that has a heap of its own in use, as a Java thread has: glibc
// treats the memory that the two free differently, and the copy into a
// buffer that was just mapped page-faults through all of it. The first two
// frames, which make the view's two buffers, are not timed.
//
// The counter "time_ratio" is update_surface's time over the memcpy's
// (lower is better): what the path costs beside the one copy that it must
// make. Targets: at most 1.15 from either thread at both sizes; at
// 3840x2160, where the copy streams past the cache, at most 0.8.

#include <stdlib.h>
#include <string.h>

#include <memory>
#include <thread>
#include <vector>

#include "bench/paired_timing.h"
#include "benchmark/benchmark.h"
#include "native/shared_memory/shared_memory_manager.h"
#include "native/shared_memory/testing/scoped_shm_object.h"
#include "native/toolkit.h"

using native_testing::CountingBytes;
using native_testing::ScopedShmObject;

namespace {

enum Caller { kInitialThread, kOtherThread };

struct FreeDeleter {
  void operator()(void* block) const { free(block); }
};

// Small blocks that the calling thread allocates and holds while it lives,
// so that its heap is in use when it presents frames.
class HeapInUse {
 public:
  HeapInUse() {
    for (int i = 0; i < 256; ++i) {
      blocks_.emplace_back(malloc(4096));
      memset(blocks_.back().get(), i, 4096);
    }
  }

 private:
  std::vector<std::unique_ptr<void, FreeDeleter>> blocks_;
};

void BM_UpdateSurface(benchmark::State& state) {
  const int32_t width = static_cast<int32_t>(state.range(0));
  const int32_t height = static_cast<int32_t>(state.range(1));
  const auto caller = static_cast<Caller>(state.range(2));
  const int32_t bytes = width * height * 4;
  ScopedShmObject object("bench", CountingBytes(bytes));
  const int64_t memory_id = open_memory(object.c_name(), bytes);
  void* block = nullptr;
  if (!object.created() || memory_id == 0 ||
      posix_memalign(&block, 4096, bytes) != 0) {
    state.SkipWithError("cannot set up the segment and the buffer");
    return;
  }
  std::unique_ptr<uint8_t, FreeDeleter> destination(
      static_cast<uint8_t*>(block));
  const uint8_t* source =
      SharedMemoryManager::Get()->GetMemory(memory_id)->GetData();
  const int64_t view_id = create_ns_view(0, 0, width, height);

  auto present = [&] {
    update_surface(view_id, width, height, memory_id, false, 1.0f);
  };
  auto copy = [&] { memcpy(destination.get(), source, bytes); };
  PairedSeconds seconds;
  auto run = [&] {
    present();
    present();
    copy();
    seconds = TimeAgainstBaseline(state, present, copy);
  };
  if (caller == kInitialThread) {
    run();
  } else {
    std::thread other([&] {
      HeapInUse heap;
      run();
    });
    other.join();
  }
  state.SetBytesProcessed(state.iterations() * int64_t{bytes});
  state.counters["time_ratio"] = seconds.measured / seconds.baseline;
  state.counters["memcpy_ms"] =
      seconds.baseline * 1e3 / static_cast<double>(state.iterations());
  state.SetLabel(caller == kInitialThread ? "initial thread" : "other thread");
  delete_ns_view(view_id);
  close_memory(memory_id);
}

BENCHMARK(BM_UpdateSurface)
    ->ArgNames({"width", "height", "other_thread"})
    ->ArgsProduct({{1920}, {1080}, {kInitialThread, kOtherThread}})
    ->ArgsProduct({{3840}, {2160}, {kInitialThread, kOtherThread}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
