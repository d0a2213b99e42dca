// ToolkitLibrary's shared-memory natives: opening and closing segments, and
// copying frame rows out of them into Java arrays.

#include <jni.h>
#include <stdint.h>

#include <algorithm>
#include <memory>

#include "com_morvane_trellmoor_internal_ToolkitLibrary.h"
#include "java/runtime/jni_string.h"
#include "java/runtime/scoped_local_ref.h"
#include "native/shared_memory/mapping_read_guard.h"
#include "native/shared_memory/shared_memory_manager.h"
#include "native/shared_memory/shared_memory_segment.h"
#include "native/toolkit.h"

namespace {

// The row geometry is computed as Java's ints would compute it: signed
// 32-bit, wrapping on overflow.
int32_t Add32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) +
                              static_cast<uint32_t>(b));
}

int32_t Multiply32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) *
                              static_cast<uint32_t>(b));
}

void ThrowNullPointerException(JNIEnv* env, const char* message) {
  ScopedLocalRef<jclass> exception(
      env, env->FindClass("java/lang/NullPointerException"));
  if (!exception) {
    return;  // FindClass left its own error pending.
  }
  env->ThrowNew(exception.get(), message);
}

// Copies rows y to y + height - 1 of a frame in the segment of `memory_id`
// into `pixels`, an array of Elements laid out as the segment is: each row is
// one region call straight from the mapping. The segment's reference is held
// for the whole copy, so a concurrent closeMemory cannot unmap it under the
// copy. The copy stops before a row that would read outside the segment and
// after a row that the array refused (its exception stays pending).
template <typename Element, typename Array>
void CopyFrameRows(
    JNIEnv* env,
    jlong memory_id,
    jint x,
    jint y,
    jint width,
    jint height,
    jint stride,
    Array pixels,
    void (JNIEnv::*set_region)(Array, jsize, jsize, const Element*)) {
  std::shared_ptr<SharedMemorySegment> segment =
      SharedMemoryManager::Get()->GetMemory(memory_id);
  if (!segment) {
    return;
  }
  if (!pixels) {
    ThrowNullPointerException(env, "pixels");
    return;
  }
  constexpr int32_t kElementsPerPixel = 4 / sizeof(Element);
  const Element* base = reinterpret_cast<const Element*>(segment->GetData());
  const int64_t segment_elements =
      segment->GetSize() / static_cast<int32_t>(sizeof(Element));

  const int32_t end = Add32(y, height);
  int32_t start =
      Multiply32(kElementsPerPixel, Add32(x, Multiply32(y, stride)));
  const int32_t length = Multiply32(kElementsPerPixel, width);
  const int32_t step = Multiply32(kElementsPerPixel, stride);
  MappingReadGuard guard(*segment);
  for (int32_t row = y; row < end; ++row) {
    if (start < 0 || int64_t{start} + std::max(length, 0) > segment_elements) {
      return;
    }
    (env->*set_region)(pixels, start, length, base + start);
    if (env->ExceptionCheck()) {
      return;
    }
    start = Add32(start, step);
  }
}

}  // namespace

JNIEXPORT jlong JNICALL
Java_com_morvane_trellmoor_internal_ToolkitLibrary_openMemory(JNIEnv* env,
                                                              jclass,
                                                              jstring name,
                                                              jint size) {
  JniString text(env, name);
  return open_memory(text.c_str(), size);
}

JNIEXPORT void JNICALL
Java_com_morvane_trellmoor_internal_ToolkitLibrary_closeMemory(
    JNIEnv* env,
    jclass,
    jlong memory_id) {
  close_memory(memory_id);
}

JNIEXPORT void JNICALL
Java_com_morvane_trellmoor_internal_ToolkitLibrary_updatePixelInts(
    JNIEnv* env,
    jclass,
    jlong memory_id,
    jint x,
    jint y,
    jint width,
    jint height,
    jint stride,
    jintArray pixels) {
  CopyFrameRows<jint>(env, memory_id, x, y, width, height, stride, pixels,
                      &JNIEnv::SetIntArrayRegion);
}

JNIEXPORT void JNICALL
Java_com_morvane_trellmoor_internal_ToolkitLibrary_updatePixelBytes(
    JNIEnv* env,
    jclass,
    jlong memory_id,
    jint x,
    jint y,
    jint width,
    jint height,
    jint stride,
    jbyteArray pixels) {
  CopyFrameRows<jbyte>(env, memory_id, x, y, width, height, stride, pixels,
                       &JNIEnv::SetByteArrayRegion);
}
