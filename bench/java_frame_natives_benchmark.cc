// The frame natives of ToolkitLibrary called through an embedded Java VM,
// against the machine's copy speed in native code, timed alternately in one
// run (bench/paired_timing.h).
//
// The program embeds a Java VM, which loads libtoolkit.so through
// System.loadLibrary as an application does; the natives are called through
// the VM (CallStatic...Method), so each frame pays the real Java-to-native
// call. The baselines copy the same segment, mapped a second time, into a
// page-aligned native buffer.
//
// BM_UpdatePixelIntsVsMemcpy: updatePixelInts, whose per-row
// SetIntArrayRegion calls copy into a Java int[], against a per-row memcpy.
// The counter "throughput_ratio" is memcpy's time over updatePixelInts'
// time (higher is better; targets: at least 0.9 at 3840x2160 and 0.6 at
// 1920x1080).
//
// BM_UpdateSurfaceFromJavaThread: updateSurface from a thread attached to
// the VM, as a Java application's threads are (none of them is the
// process's initial thread), against one memcpy of the segment on that
// thread. The first two frames, which make the view's two buffers, are not
// timed. The counter "time_ratio" is updateSurface's time over the memcpy's
// (lower is better; target: at most 1.15 at both sizes).

#include <fcntl.h>
#include <jni.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <stdlib.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/embedded_java_vm.h"
#include "bench/paired_timing.h"
#include "benchmark/benchmark.h"
#include "native/shared_memory/testing/scoped_shm_object.h"

using native_testing::CountingBytes;
using native_testing::ScopedShmObject;

namespace {

JNIEnv* JavaEnv() {
  static JNIEnv* env = CreateBenchmarkJavaVm(TOOLKIT_JAR, TOOLKIT_LIBRARY_DIR);
  return env;
}

// The bytes of the object `name`, mapped read-only; unmapped on destruction.
class ReadOnlyMapping {
 public:
  ReadOnlyMapping(const std::string& name, size_t size) : size_(size) {
    int fd = shm_open(name.c_str(), O_RDONLY, 0);
    if (fd == -1) {
      return;
    }
    void* mapping = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    if (mapping != MAP_FAILED) {
      data_ = static_cast<const uint8_t*>(mapping);
    }
  }
  ReadOnlyMapping(const ReadOnlyMapping&) = delete;
  ReadOnlyMapping& operator=(const ReadOnlyMapping&) = delete;
  ~ReadOnlyMapping() {
    if (data_) {
      munmap(const_cast<uint8_t*>(data_), size_);
    }
  }

  const uint8_t* data() const { return data_; }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_;
};

void BM_UpdatePixelIntsVsMemcpy(benchmark::State& state) {
  const jint width = static_cast<jint>(state.range(0));
  const jint height = static_cast<jint>(state.range(1));
  const jint bytes = width * height * 4;
  JNIEnv* env = JavaEnv();
  if (!env) {
    state.SkipWithError("cannot create the Java VM");
    return;
  }
  jclass library =
      env->FindClass("com/morvane/trellmoor/internal/ToolkitLibrary");
  jmethodID open_memory = library
                              ? env->GetStaticMethodID(library, "openMemory",
                                                       "(Ljava/lang/String;I)J")
                              : nullptr;
  jmethodID close_memory =
      library ? env->GetStaticMethodID(library, "closeMemory", "(J)V")
              : nullptr;
  jmethodID update_pixel_ints =
      library
          ? env->GetStaticMethodID(library, "updatePixelInts", "(JIIIII[I)V")
          : nullptr;
  if (!open_memory || !close_memory || !update_pixel_ints) {
    env->ExceptionDescribe();
    state.SkipWithError("cannot load ToolkitLibrary");
    return;
  }

  ScopedShmObject object("bench", CountingBytes(bytes));
  ReadOnlyMapping source(object.name(), bytes);
  jstring name = env->NewStringUTF(object.c_name());
  const jlong id = env->CallStaticLongMethod(library, open_memory, name, bytes);
  jintArray pixels = env->NewIntArray(width * height);
  if (!object.created() || !source.data() || id == 0 || !pixels) {
    state.SkipWithError("cannot open the segment");
    return;
  }
  std::vector<uint8_t> destination(bytes, 0);
  const size_t row_bytes = static_cast<size_t>(width) * 4;

  auto copy_with_toolkit = [&] {
    env->CallStaticVoidMethod(library, update_pixel_ints, id, 0, 0, width,
                              height, width, pixels);
  };
  auto copy_with_memcpy = [&] {
    for (jint row = 0; row < height; ++row) {
      memcpy(destination.data() + row * row_bytes,
             source.data() + row * row_bytes, row_bytes);
    }
  };
  // Both destinations are touched once before timing.
  copy_with_toolkit();
  copy_with_memcpy();

  const PairedSeconds seconds =
      TimeAgainstBaseline(state, copy_with_toolkit, copy_with_memcpy);
  if (env->ExceptionCheck()) {
    env->ExceptionDescribe();
    state.SkipWithError("updatePixelInts raised an exception");
  }
  // The copy must be the frame, byte for byte.
  std::vector<jint> copied(width * height);
  env->GetIntArrayRegion(pixels, 0, width * height, copied.data());
  if (memcmp(copied.data(), object.bytes().data(), bytes) != 0) {
    state.SkipWithError("updatePixelInts copied wrong bytes");
  }
  SetCopyCounters(state, bytes, seconds);
  env->CallStaticVoidMethod(library, close_memory, id);
  env->DeleteLocalRef(pixels);
  env->DeleteLocalRef(name);
  env->DeleteLocalRef(library);
}

struct FreeDeleter {
  void operator()(void* block) const { free(block); }
};

void BM_UpdateSurfaceFromJavaThread(benchmark::State& state) {
  const jint width = static_cast<jint>(state.range(0));
  const jint height = static_cast<jint>(state.range(1));
  const jint bytes = width * height * 4;
  JNIEnv* main_env = JavaEnv();
  if (!main_env) {
    state.SkipWithError("cannot create the Java VM");
    return;
  }
  JavaVM* vm = nullptr;
  main_env->GetJavaVM(&vm);
  ScopedShmObject object("bench", CountingBytes(bytes));
  ReadOnlyMapping source(object.name(), bytes);
  void* block = nullptr;
  if (!object.created() || !source.data() ||
      posix_memalign(&block, 4096, bytes) != 0) {
    state.SkipWithError("cannot set up the segment and the buffer");
    return;
  }
  std::unique_ptr<uint8_t, FreeDeleter> destination(
      static_cast<uint8_t*>(block));

  std::string error;
  PairedSeconds seconds;
  std::thread java_thread([&] {
    JNIEnv* env = nullptr;
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) !=
        JNI_OK) {
      error = "cannot attach a thread";
      return;
    }
    jclass library =
        env->FindClass("com/morvane/trellmoor/internal/ToolkitLibrary");
    auto method = [&](const char* name, const char* signature) {
      return library ? env->GetStaticMethodID(library, name, signature)
                     : nullptr;
    };
    jmethodID open_memory = method("openMemory", "(Ljava/lang/String;I)J");
    jmethodID close_memory = method("closeMemory", "(J)V");
    jmethodID create_ns_view = method("createNsView", "(IIII)J");
    jmethodID delete_ns_view = method("deleteNsView", "(J)V");
    jmethodID update_surface = method("updateSurface", "(JIIJZF)V");
    if (!open_memory || !close_memory || !create_ns_view || !delete_ns_view ||
        !update_surface) {
      env->ExceptionDescribe();
      error = "cannot load ToolkitLibrary";
    } else {
      jstring name = env->NewStringUTF(object.c_name());
      const jlong memory_id =
          env->CallStaticLongMethod(library, open_memory, name, bytes);
      const jlong view_id = env->CallStaticLongMethod(library, create_ns_view,
                                                      0, 0, width, height);
      auto present = [&] {
        env->CallStaticVoidMethod(library, update_surface, view_id, width,
                                  height, memory_id, JNI_FALSE, 1.0f);
      };
      auto copy = [&] { memcpy(destination.get(), source.data(), bytes); };
      if (memory_id == 0) {
        error = "cannot open the segment";
      } else {
        present();
        present();
        copy();
        seconds = TimeAgainstBaseline(state, present, copy);
        if (env->ExceptionCheck()) {
          env->ExceptionDescribe();
          error = "updateSurface raised an exception";
        }
      }
      env->CallStaticVoidMethod(library, delete_ns_view, view_id);
      env->CallStaticVoidMethod(library, close_memory, memory_id);
      env->DeleteLocalRef(name);
    }
    env->DeleteLocalRef(library);
    vm->DetachCurrentThread();
  });
  java_thread.join();
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  state.SetBytesProcessed(state.iterations() * int64_t{bytes});
  state.counters["time_ratio"] = seconds.measured / seconds.baseline;
  state.counters["memcpy_ms"] =
      seconds.baseline * 1e3 / static_cast<double>(state.iterations());
}

BENCHMARK(BM_UpdatePixelIntsVsMemcpy)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_UpdateSurfaceFromJavaThread)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
