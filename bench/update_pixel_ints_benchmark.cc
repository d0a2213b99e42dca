// ToolkitLibrary.updatePixelInts of whole frames against a per-row memcpy of
// the same bytes in native code, in the same run.
//
// The program embeds a Java VM, which loads libtoolkit.so through
// System.loadLibrary as an application does; the native is called through
// the VM (CallStaticVoidMethod), so each frame pays the real Java-to-native
// call and its per-row SetIntArrayRegion calls into a Java int[]. The
// baseline copies the same segment, mapped a second time, row by row into a
// native buffer, timed alternately in one run (bench/paired_timing.h). The
// counter "throughput_ratio" is memcpy's time over updatePixelInts' time,
// that is updatePixelInts' throughput over memcpy's (higher is better;
// targets: at least 0.9 at 3840x2160 and 0.6 at 1920x1080).

#include <fcntl.h>
#include <jni.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bench/paired_timing.h"
#include "benchmark/benchmark.h"
#include "native/shared_memory/testing/scoped_shm_object.h"

using native_testing::CountingBytes;
using native_testing::ScopedShmObject;

namespace {

JNIEnv* JavaEnv() {
  static JNIEnv* env = [] {
    std::string class_path = "-Djava.class.path=" TOOLKIT_JAR;
    std::string library_path = "-Djava.library.path=" TOOLKIT_LIBRARY_DIR;
    JavaVMOption options[] = {{class_path.data(), nullptr},
                              {library_path.data(), nullptr}};
    JavaVMInitArgs arguments{};
    arguments.version = JNI_VERSION_1_8;
    arguments.nOptions = 2;
    arguments.options = options;
    JavaVM* vm = nullptr;
    JNIEnv* made = nullptr;
    if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&made), &arguments) !=
        JNI_OK) {
      return static_cast<JNIEnv*>(nullptr);
    }
    return made;
  }();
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

BENCHMARK(BM_UpdatePixelIntsVsMemcpy)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
