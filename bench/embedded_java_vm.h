// The Java VM that a benchmark embeds, made once and never destroyed.

#ifndef BENCH_EMBEDDED_JAVA_VM_H_
#define BENCH_EMBEDDED_JAVA_VM_H_

#include <jni.h>

#include <string>

// The environment of the calling thread in a new VM whose classes come from
// `class_path` and whose libraries from `library_path`; null when the VM
// cannot be made. The VM keeps no performance-data file: it is never
// destroyed, so the file would be left behind.
inline JNIEnv* CreateBenchmarkJavaVm(const std::string& class_path,
                                     const std::string& library_path) {
  std::string class_option = "-Djava.class.path=" + class_path;
  std::string library_option = "-Djava.library.path=" + library_path;
  std::string no_perf_data = "-XX:-UsePerfData";
  JavaVMOption options[] = {{class_option.data(), nullptr},
                            {library_option.data(), nullptr},
                            {no_perf_data.data(), nullptr}};
  JavaVMInitArgs arguments{};
  arguments.version = JNI_VERSION_1_8;
  arguments.nOptions = sizeof(options) / sizeof(options[0]);
  arguments.options = options;
  JavaVM* vm = nullptr;
  JNIEnv* env = nullptr;
  if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &arguments) !=
      JNI_OK) {
    return nullptr;
  }
  return env;
}

#endif  // BENCH_EMBEDDED_JAVA_VM_H_
