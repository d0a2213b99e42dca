// ToolkitLibrary's natives that start and stop IOSurface port services by
// name.

#include <jni.h>

#include "com_morvane_trellmoor_internal_ToolkitLibrary.h"
#include "java/runtime/jni_string.h"
#include "native/toolkit.h"

namespace {

// Calls `function` with the name's characters, released after it returns. A
// null name, or one whose characters the VM cannot give (its exception stays
// pending), calls nothing.
void WithServiceName(JNIEnv* env, jstring name, void (*function)(const char*)) {
  JniString text(env, name);
  if (const char* chars = text.c_str()) {
    function(chars);
  }
}

}  // namespace

JNIEXPORT void JNICALL
Java_com_morvane_trellmoor_internal_ToolkitLibrary_createIoSurfaceService(
    JNIEnv* env,
    jclass,
    jstring name) {
  WithServiceName(env, name, create_io_surface_service);
}

JNIEXPORT void JNICALL
Java_com_morvane_trellmoor_internal_ToolkitLibrary_deleteIoSurfaceService(
    JNIEnv* env,
    jclass,
    jstring name) {
  WithServiceName(env, name, delete_io_surface_service);
}
