// Timing a path against a baseline within one benchmark run.

#ifndef BENCH_PAIRED_TIMING_H_
#define BENCH_PAIRED_TIMING_H_

#include <stdint.h>

#include <chrono>

#include "benchmark/benchmark.h"

// Total seconds of each side over all iterations.
struct PairedSeconds {
  double measured = 0;
  double baseline = 0;
};

// Runs the benchmark loop of `state`, timing `measured` and `baseline` once
// each per iteration in alternating order, so that neither always finds the
// other's bytes in the cache and both see the same machine load. Each
// iteration's time is `measured`'s (use with UseManualTime()).
template <typename Measured, typename Baseline>
PairedSeconds TimeAgainstBaseline(benchmark::State& state,
                                  Measured&& measured,
                                  Baseline&& baseline) {
  using Clock = std::chrono::steady_clock;
  auto time = [](auto&& work) {
    Clock::time_point start = Clock::now();
    work();
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  PairedSeconds total;
  bool measured_first = true;
  for (auto _ : state) {
    double measured_seconds, baseline_seconds;
    if (measured_first) {
      measured_seconds = time(measured);
      baseline_seconds = time(baseline);
    } else {
      baseline_seconds = time(baseline);
      measured_seconds = time(measured);
    }
    measured_first = !measured_first;
    total.measured += measured_seconds;
    total.baseline += baseline_seconds;
    state.SetIterationTime(measured_seconds);
  }
  return total;
}

// For a copy of `bytes` bytes a run measured against a memcpy of the same
// bytes: the bytes processed, "throughput_ratio", memcpy's time over the
// copy's (the copy's throughput over memcpy's: higher is better), and
// "memcpy_GBps".
inline void SetCopyCounters(benchmark::State& state,
                            int64_t bytes,
                            const PairedSeconds& seconds) {
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["throughput_ratio"] = seconds.baseline / seconds.measured;
  state.counters["memcpy_GBps"] =
      static_cast<double>(state.iterations()) * bytes / seconds.baseline / 1e9;
}

#endif  // BENCH_PAIRED_TIMING_H_
