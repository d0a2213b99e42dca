// The hook that the Java VM calls once when it loads the library. The
// library keeps nothing of the VM: every entry point works with the
// environment of its own call. There is no unload hook.

#include <jni.h>

#include "java/runtime/library_logging.h"

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* reserved) {
  InitLibraryLogging();
  return JNI_VERSION_1_8;
}
