// jvm_launcher [VM option...] <main class> [argument...]
//
// Runs a Java program in a Java VM created inside this process: a stand-in
// for the `java` command in sanitizer builds, whose runtime has to be in the
// executable (ThreadSanitizer's cannot be preloaded into an uninstrumented
// `java`). Arguments that start with '-' before the main class are VM options
// such as -Djava.class.path=...; the main class may be written with dots.
// The exit status is the program's System.exit status, 1 when main throws,
// and 2 when the VM cannot be started.

#include <jni.h>
#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  std::vector<JavaVMOption> options;
  int next = 1;
  for (; next < argc && argv[next][0] == '-'; ++next) {
    options.push_back(JavaVMOption{argv[next], nullptr});
  }
  if (next == argc) {
    fprintf(stderr, "usage: %s [VM option...] <main class> [argument...]\n",
            argv[0]);
    return 2;
  }
  std::string main_class_name = argv[next++];
  std::replace(main_class_name.begin(), main_class_name.end(), '.', '/');

  JavaVMInitArgs vm_arguments{};
  vm_arguments.version = JNI_VERSION_1_8;
  vm_arguments.nOptions = static_cast<jint>(options.size());
  vm_arguments.options = options.data();
  vm_arguments.ignoreUnrecognized = JNI_FALSE;
  JavaVM* vm = nullptr;
  JNIEnv* env = nullptr;
  if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &vm_arguments) !=
      JNI_OK) {
    fprintf(stderr, "%s: cannot create the Java VM\n", argv[0]);
    return 2;
  }

  // Each step runs only when the one before succeeded: a failed one leaves
  // an exception pending, and no JNI call but a few may follow it.
  int status = 1;
  jclass main_class = env->FindClass(main_class_name.c_str());
  jclass string_class =
      main_class ? env->FindClass("java/lang/String") : nullptr;
  jmethodID main_method =
      string_class
          ? env->GetStaticMethodID(main_class, "main", "([Ljava/lang/String;)V")
          : nullptr;
  jobjectArray arguments =
      main_method ? env->NewObjectArray(argc - next, string_class, nullptr)
                  : nullptr;
  for (int i = 0; arguments && i < argc - next; ++i) {
    jstring argument = env->NewStringUTF(argv[next + i]);
    if (!argument) {
      arguments = nullptr;
      break;
    }
    env->SetObjectArrayElement(arguments, i, argument);
    env->DeleteLocalRef(argument);
  }
  if (arguments) {
    env->CallStaticVoidMethod(main_class, main_method, arguments);
    if (!env->ExceptionCheck()) {
      status = 0;
    }
  }
  if (env->ExceptionCheck()) {
    env->ExceptionDescribe();
  }
  // Waits for the program's other non-daemon threads, as `java` does.
  vm->DestroyJavaVM();
  return status;
}
