// What a key press costs the user: the time from the desktop's post of a key
// event to the application's receipt of it on the main thread, through one
// exported subscription (a counting callback) and through eight, against
// the same press with no monitor installed, in one run. Each iteration times
// a chunk of presses on each side, in alternating order, so that both see
// the same machine load. The counter "time_ratio" is the subscribed press's
// time over the bare one's (lower is better; targets: at most 1.25 with one
// subscription, 1.5 with eight); "bare_us" is the bare press's time.

#include <stdint.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "native/toolkit.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/testing/key_presses.h"
#include "platform/testing/main_thread.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int64_t kKey = 1;
constexpr int kPressesPerChunk = 16;

std::atomic<int64_t> g_calls{0};

void CountCall(int32_t,
               uint64_t,
               bool,
               int32_t,
               const char*,
               const char*,
               bool) {
  g_calls.fetch_add(1, std::memory_order_relaxed);
}

// Presses the key once and waits for the application; the seconds it took.
double Press(NSEvent* event, uint64_t* received) {
  const Clock::time_point start = Clock::now();
  platform_testing::PostKeyEvent(event);
  if (!platform_testing::WaitForReceivedKeyEvents(++*received)) {
    return -1;
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_KeyPress(benchmark::State& state) {
  const int subscriptions = static_cast<int>(state.range(0));
  ScopedAutoreleasePool pool;
  std::vector<std::string> names;
  for (int i = 0; i < subscriptions; ++i) {
    names.push_back("counter " + std::to_string(i));
  }
  ScopedTypeRef<NSEvent*> event = platform_testing::NewKeyEvent(
      {NSEventTypeKeyDown, 0, 0, "a", "a", false});
  uint64_t received = platform_testing::ReceivedKeyEventCount();
  const int64_t calls_before = g_calls.load();

  // One chunk of presses; adds to *seconds, false when a press was lost.
  auto chunk = [&](bool subscribed, double* seconds) {
    if (subscribed) {
      for (const std::string& name : names) {
        add_event_listener(kKey, name.c_str(), &CountCall);
      }
    }
    bool ok = true;
    for (int i = 0; i < kPressesPerChunk; ++i) {
      const double press = Press(event.get(), &received);
      ok &= press >= 0;
      *seconds += press;
    }
    if (subscribed) {
      for (const std::string& name : names) {
        remove_event_listener(kKey, name.c_str());
      }
      // The monitor is gone before the bare side presses again.
      ok &= platform_testing::WaitForMainQueue();
    }
    platform_testing::TakeReceivedKeyEvents();
    return ok;
  };

  double subscribed_total = 0;
  double bare_total = 0;
  bool subscribed_first = true;
  for (auto _ : state) {
    double subscribed_seconds = 0;
    double bare_seconds = 0;
    bool ok;
    if (subscribed_first) {
      ok = chunk(true, &subscribed_seconds) && chunk(false, &bare_seconds);
    } else {
      ok = chunk(false, &bare_seconds) && chunk(true, &subscribed_seconds);
    }
    if (!ok) {
      state.SkipWithError("a key press did not reach the application");
      return;
    }
    subscribed_first = !subscribed_first;
    subscribed_total += subscribed_seconds;
    bare_total += bare_seconds;
    state.SetIterationTime(subscribed_seconds / kPressesPerChunk);
  }
  const int64_t expected_calls =
      state.iterations() * kPressesPerChunk * subscriptions;
  if (g_calls.load() - calls_before != expected_calls) {
    state.SkipWithError("a subscription missed a key press");
    return;
  }
  state.counters["time_ratio"] = subscribed_total / bare_total;
  state.counters["bare_us"] =
      bare_total / static_cast<double>(state.iterations() * kPressesPerChunk) *
      1e6;
}

BENCHMARK(BM_KeyPress)->Arg(1)->Arg(8)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
