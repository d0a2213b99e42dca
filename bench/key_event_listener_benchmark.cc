// The main thread's cost of one key event: with a Java subscriber against an
// exported C subscriber, and with a Java subscriber whose onKeyboardEvent
// takes 5 ms against one that returns at once, each pair in the same run.
//
// The program embeds a Java VM, which loads libtoolkit.so through
// System.loadLibrary as an application does, and subscribes through
// ToolkitLibrary.addEventListener and the exported add_event_listener. Each
// subscription's key has its own installed monitor; the benchmark calls the
// two monitors' handlers with the same key-down event on the AppKit main
// thread, alternately, as AppKit does for every key event, and times each
// handler there. The Java handler copies the event and queues it for its
// worker, which calls into Java meanwhile on its own thread. The counter
// "time_ratio" is the measured side's time over its baseline's (targets: at
// most 1.5 against the C subscriber, at most 1.2 for the slow subscriber:
// the main thread never waits for Java).

#include <jni.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "bench/embedded_java_vm.h"
#include "benchmark/benchmark.h"
#include "native/toolkit.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/testing/key_presses.h"
#include "platform/testing/main_thread.h"

namespace {

// Events timed per visit to the main thread, on each side, and visits per
// run: fixed, so that the queue of a slow subscriber stays bounded.
constexpr int kBatch = 64;
constexpr int kIterations = 3000;

// Seconds per event, as a counter, of a side that handled every batch.
double NanosecondsPerEvent(const benchmark::State& state, double seconds) {
  return seconds / (static_cast<double>(state.iterations()) * kBatch) * 1e9;
}

JNIEnv* JavaEnv() {
  static JNIEnv* env =
      CreateBenchmarkJavaVm(TOOLKIT_JAR ":" BENCH_JAR, TOOLKIT_LIBRARY_DIR);
  return env;
}

std::atomic<uint64_t> g_c_calls{0};

void CountKeyEvent(int32_t type,
                   uint64_t modifier_flags,
                   bool is_a_repeat,
                   int32_t key_code,
                   const char* characters,
                   const char* characters_ignoring_modifiers,
                   bool input_method_active) {
  g_c_calls.fetch_add(1, std::memory_order_relaxed);
}

// The monitor that the last subscription installed: the newest one.
NSObject* NewestMonitor() {
  std::vector<platform_testing::EventMonitorInfo> monitors =
      platform_testing::InstalledEventMonitors();
  return monitors.empty() ? nullptr : monitors.back().monitor;
}

// The Java side: ToolkitLibrary's natives and the benchmark's listener.
struct Java {
  JNIEnv* env = nullptr;
  jclass toolkit = nullptr;
  jmethodID add = nullptr;
  jmethodID remove = nullptr;
  jclass listener_class = nullptr;
  jmethodID make_listener = nullptr;
  jmethodID calls = nullptr;
  jfieldID slow = nullptr;

  bool Load() {
    env = JavaEnv();
    if (!env) {
      return false;
    }
    toolkit = env->FindClass("com/morvane/trellmoor/internal/ToolkitLibrary");
    listener_class = env->FindClass("KeyEventBenchListener");
    if (!toolkit || !listener_class) {
      env->ExceptionDescribe();
      return false;
    }
    add = env->GetStaticMethodID(toolkit, "addEventListener",
                                 "(Ljava/lang/Object;Ljava/lang/String;J)V");
    remove = env->GetStaticMethodID(toolkit, "removeEventListener",
                                    "(Ljava/lang/String;J)V");
    make_listener = env->GetMethodID(listener_class, "<init>", "(J)V");
    calls = env->GetMethodID(listener_class, "calls", "()J");
    slow = env->GetStaticFieldID(listener_class, "slow", "Z");
    if (!add || !remove || !make_listener || !calls || !slow) {
      env->ExceptionDescribe();
      return false;
    }
    return true;
  }

  // Subscribes a new listener that takes `delay_ms` per call under `key`;
  // its global reference, or null.
  jobject Subscribe(jlong delay_ms, jlong key) {
    jobject local = env->NewObject(listener_class, make_listener, delay_ms);
    jstring name = env->NewStringUTF("bench");
    env->CallStaticVoidMethod(toolkit, add, local, name, key);
    jobject global = env->NewGlobalRef(local);
    env->DeleteLocalRef(name);
    env->DeleteLocalRef(local);
    return env->ExceptionCheck() ? nullptr : global;
  }

  void Unsubscribe(jlong key) {
    jstring name = env->NewStringUTF("bench");
    env->CallStaticVoidMethod(toolkit, remove, name, key);
    env->DeleteLocalRef(name);
  }

  jlong Calls(jobject listener) { return env->CallLongMethod(listener, calls); }

  void SetSlow(bool value) {
    env->SetStaticBooleanField(listener_class, slow, value);
  }
};

// A new key-down event, as each key press is.
ScopedTypeRef<NSEvent*> KeyDown() {
  platform_testing::KeyEventFields fields;
  fields.type = NSEventTypeKeyDown;
  fields.key_code = 0;
  fields.characters = "a";
  fields.characters_ignoring_modifiers = "a";
  return platform_testing::NewKeyEvent(fields);
}

// Runs the benchmark loop, calling the handlers of `measured` and `baseline`
// kBatch times each per iteration on the main thread, in alternating order,
// each call with an event of its own (made before the timing, as AppKit
// makes each event before it calls the monitors); each iteration's time is
// the measured side's batch. Returns the two totals.
std::pair<double, double> TimeHandlers(benchmark::State& state,
                                       NSObject* measured,
                                       NSObject* baseline) {
  using Clock = std::chrono::steady_clock;
  auto time_batch = [](NSObject* monitor,
                       const std::vector<ScopedTypeRef<NSEvent*>>& events) {
    Clock::time_point start = Clock::now();
    for (const ScopedTypeRef<NSEvent*>& event : events) {
      benchmark::DoNotOptimize(
          platform_testing::CallEventMonitor(monitor, event.get()));
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  double measured_total = 0;
  double baseline_total = 0;
  bool measured_first = true;
  for (auto _ : state) {
    std::vector<ScopedTypeRef<NSEvent*>> measured_events;
    std::vector<ScopedTypeRef<NSEvent*>> baseline_events;
    {
      ScopedAutoreleasePool pool;
      for (int i = 0; i < kBatch; ++i) {
        measured_events.push_back(KeyDown());
        baseline_events.push_back(KeyDown());
      }
    }
    double measured_seconds = 0;
    double baseline_seconds = 0;
    platform_testing::RunOnMainThread([&] {
      ScopedAutoreleasePool pool;
      if (measured_first) {
        measured_seconds = time_batch(measured, measured_events);
        baseline_seconds = time_batch(baseline, baseline_events);
      } else {
        baseline_seconds = time_batch(baseline, baseline_events);
        measured_seconds = time_batch(measured, measured_events);
      }
    });
    measured_first = !measured_first;
    measured_total += measured_seconds;
    baseline_total += baseline_seconds;
    state.SetIterationTime(measured_seconds);
  }
  return {measured_total, baseline_total};
}

void BM_JavaSubscriberVsCSubscriber(benchmark::State& state) {
  constexpr jlong kJavaKey = 901;
  constexpr int64_t kCKey = 902;
  Java java;
  if (!java.Load()) {
    state.SkipWithError("cannot create the Java VM or load the classes");
    return;
  }
  jobject listener = java.Subscribe(0, kJavaKey);
  NSObject* java_monitor = NewestMonitor();
  add_event_listener(kCKey, "bench", &CountKeyEvent);
  NSObject* c_monitor = NewestMonitor();
  if (!listener || !java_monitor || !c_monitor || java_monitor == c_monitor) {
    state.SkipWithError("cannot subscribe");
    return;
  }
  auto [java_seconds, c_seconds] = TimeHandlers(state, java_monitor, c_monitor);
  state.counters["time_ratio"] = java_seconds / c_seconds;
  state.counters["java_ns_per_event"] =
      NanosecondsPerEvent(state, java_seconds);
  state.counters["c_ns_per_event"] = NanosecondsPerEvent(state, c_seconds);
  remove_event_listener(kCKey, "bench");
  java.Unsubscribe(kJavaKey);
  java.env->DeleteGlobalRef(listener);
}

void BM_SlowJavaSubscriberVsQuick(benchmark::State& state) {
  constexpr jlong kSlowKey = 903;
  constexpr jlong kQuickKey = 904;
  Java java;
  if (!java.Load()) {
    state.SkipWithError("cannot create the Java VM or load the classes");
    return;
  }
  java.SetSlow(true);
  jobject slow = java.Subscribe(5, kSlowKey);
  NSObject* slow_monitor = NewestMonitor();
  jobject quick = java.Subscribe(0, kQuickKey);
  NSObject* quick_monitor = NewestMonitor();
  if (!slow || !quick || !slow_monitor || !quick_monitor ||
      slow_monitor == quick_monitor) {
    state.SkipWithError("cannot subscribe");
    return;
  }
  auto [slow_seconds, quick_seconds] =
      TimeHandlers(state, slow_monitor, quick_monitor);
  state.counters["time_ratio"] = slow_seconds / quick_seconds;
  state.counters["slow_ns_per_event"] =
      NanosecondsPerEvent(state, slow_seconds);
  state.counters["quick_ns_per_event"] =
      NanosecondsPerEvent(state, quick_seconds);
  // What the slow subscriber had been called for by the end of the timing,
  // of the events posted to it: the main thread did not wait for it.
  const double posted = static_cast<double>(state.iterations()) * kBatch;
  state.counters["slow_delivered_share"] = java.Calls(slow) / posted;
  // The backlog drains at once from here.
  java.SetSlow(false);
  java.Unsubscribe(kSlowKey);
  java.Unsubscribe(kQuickKey);
  java.env->DeleteGlobalRef(slow);
  java.env->DeleteGlobalRef(quick);
}

BENCHMARK(BM_JavaSubscriberVsCSubscriber)
    ->Iterations(kIterations)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SlowJavaSubscriberVsQuick)
    ->Iterations(kIterations)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
