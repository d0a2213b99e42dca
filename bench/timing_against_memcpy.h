// Times a frame copy against a plain memcpy of the same bytes, in one run.

#ifndef BENCH_TIMING_AGAINST_MEMCPY_H_
#define BENCH_TIMING_AGAINST_MEMCPY_H_

#include <stdint.h>

#include <chrono>

#include "benchmark/benchmark.h"

// Runs `copy` and `baseline_memcpy`, which copy the same `bytes` bytes, once
// each per benchmark iteration, in alternating order so that both see the
// same caches and machine load and neither always finds the other's bytes in
// the cache. The iteration time is copy's (register the benchmark with
// UseManualTime()). Counters: "ratio", memcpy's total time over copy's, that
// is the ratio of their throughputs, and "memcpy_GBps".
template <typename Copy, typename BaselineMemcpy>
void TimeAgainstMemcpy(benchmark::State& state,
                       int64_t bytes,
                       Copy&& copy,
                       BaselineMemcpy&& baseline_memcpy) {
  using Clock = std::chrono::steady_clock;
  auto time = [](auto&& run) {
    Clock::time_point start = Clock::now();
    run();
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  double copy_seconds = 0;
  double memcpy_seconds = 0;
  bool copy_first = true;
  for (auto _ : state) {
    double copied, baseline;
    if (copy_first) {
      copied = time(copy);
      baseline = time(baseline_memcpy);
    } else {
      baseline = time(baseline_memcpy);
      copied = time(copy);
    }
    copy_first = !copy_first;
    copy_seconds += copied;
    memcpy_seconds += baseline;
    state.SetIterationTime(copied);
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["ratio"] = memcpy_seconds / copy_seconds;
  state.counters["memcpy_GBps"] =
      static_cast<double>(state.iterations()) * bytes / memcpy_seconds / 1e9;
}

#endif  // BENCH_TIMING_AGAINST_MEMCPY_H_
