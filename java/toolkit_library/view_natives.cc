// ToolkitLibrary's natives of native views and the frames they present: each
// converts its arguments and calls one exported function on the calling
// thread, which posts its AppKit work to the main queue where it must run
// there; the native returns without waiting for it.

#include <jni.h>

#include "com_morvane_trellmoor_internal_ToolkitLibrary.h"
#include "java/runtime/jni_arguments.h"
#include "native/toolkit.h"

JNIEXPORT jlong JNICALL
Java_com_morvane_trellmoor_internal_ToolkitLibrary_createNsView(JNIEnv* env,
                                                                jclass,
                                                                jint x,
                                                                jint y,
                                                                jint width,
                                                                jint height) {
  return create_ns_view(x, y, width, height);
}

JNIEXPORT void JNICALL
Java_com_morvane_trellmoor_internal_ToolkitLibrary_deleteNsView(JNIEnv* env,
                                                                jclass,
                                                                jlong view_id) {
  delete_ns_view(view_id);
}

JNIEXPORT void JNICALL
Java_com_morvane_trellmoor_internal_ToolkitLibrary_showNsView(
    JNIEnv* env,
    jclass,
    jlong parent_ns_view,
    jlong view_id) {
  show_ns_view(parent_ns_view, view_id);
}

JNIEXPORT void JNICALL
Java_com_morvane_trellmoor_internal_ToolkitLibrary_hideNsView(JNIEnv* env,
                                                              jclass,
                                                              jlong view_id) {
  hide_ns_view(view_id);
}

JNIEXPORT void JNICALL
Java_com_morvane_trellmoor_internal_ToolkitLibrary_setNsViewBounds(
    JNIEnv* env,
    jclass,
    jlong view_id,
    jint x,
    jint y,
    jint width,
    jint height) {
  set_ns_view_bounds(view_id, x, y, width, height);
}

JNIEXPORT void JNICALL
Java_com_morvane_trellmoor_internal_ToolkitLibrary_setNsViewLayer(
    JNIEnv* env,
    jclass,
    jlong view_id,
    jint context_id,
    jboolean show_border,
    jfloat scale) {
  set_ns_view_layer(view_id, ToUnsigned32(context_id), ToBool(show_border),
                    scale);
}

JNIEXPORT void JNICALL
Java_com_morvane_trellmoor_internal_ToolkitLibrary_setNsViewSurface(
    JNIEnv* env,
    jclass,
    jlong view_id,
    jlong mach_port,
    jboolean show_border,
    jfloat scale) {
  set_ns_view_surface(view_id, mach_port, ToBool(show_border), scale);
}

JNIEXPORT void JNICALL
Java_com_morvane_trellmoor_internal_ToolkitLibrary_updateSurface(
    JNIEnv* env,
    jclass,
    jlong view_id,
    jint width,
    jint height,
    jlong memory_id,
    jboolean show_border,
    jfloat scale) {
  update_surface(view_id, width, height, memory_id, ToBool(show_border), scale);
}
