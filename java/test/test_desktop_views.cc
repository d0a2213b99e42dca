// libtoolkit_test_desktop.so: TestDesktop's natives of views, layers and
// IOSurfaces, over the platform stand-in that libtoolkit.so shares. Each
// reads inside an autorelease pool of its own, so that it leaves no
// reference behind.

#include <jni.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "com_morvane_trellmoor_internal_TestDesktop.h"
#include "platform/appkit/ns_color.h"
#include "platform/appkit/ns_image.h"
#include "platform/appkit/ns_view.h"
#include "platform/core_graphics/cg_data_provider.h"
#include "platform/core_graphics/cg_image.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/foundation/ns_data.h"
#include "platform/io_surface/io_surface.h"
#include "platform/mach/mach_port.h"
#include "platform/quartz_core/ca_layer_host.h"
#include "platform/testing/mach_ports.h"
#include "platform/testing/main_thread.h"
#include "platform/testing/surfaces.h"
#include "platform/testing/trees.h"

namespace {

// An unchecked cast: the handle must come from a view that is still alive.
NSView* ViewOf(jlong handle) {
  return reinterpret_cast<NSView*>(handle);
}

// Adds no reference. The address is that of the NSObject base, so the round trip through ViewOf
// relies on that base lying at the start of the view.
jlong HandleOf(const NSObject* object) {
  return reinterpret_cast<jlong>(object);
}

}  // namespace

JNIEXPORT jlong JNICALL
Java_com_morvane_trellmoor_internal_TestDesktop_newParentView(JNIEnv*, jclass) {
  // The reference from alloc is deliberately left out of a scoped holder: it passes to Java with
  // the handle, and releaseView drops it.
  NSView* view = NSObject::alloc<NSView>();
  view->initWithFrame(NSMakeRect(0, 0, 800, 600));
  return HandleOf(view);
}

JNIEXPORT void JNICALL
Java_com_morvane_trellmoor_internal_TestDesktop_releaseView(JNIEnv*,
                                                            jclass,
                                                            jlong view) {
  // Drops one reference only. A view that something else still retains lives on, but the caller
  // must treat its handle as spent.
  ViewOf(view)->release();
}

JNIEXPORT jboolean JNICALL
Java_com_morvane_trellmoor_internal_TestDesktop_waitForMainQueue(JNIEnv*,
                                                                 jclass) {
  return platform_testing::WaitForMainQueue();
}

JNIEXPORT jlongArray JNICALL
Java_com_morvane_trellmoor_internal_TestDesktop_subviews(JNIEnv* env,
                                                         jclass,
                                                         jlong view) {
  std::vector<jlong> handles;
  // The handles are borrowed: each is valid only while its subview stays alive, and must not go to
  // releaseView.
  for (NSView* subview : platform_testing::Subviews(ViewOf(view))) {
    handles.push_back(HandleOf(subview));
  }
  jlongArray array = env->NewLongArray(handles.size());
  // A null array means that an OutOfMemoryError is pending. Filling it is skipped, and the error
  // is thrown in Java when the native returns.
  if (array) {
    env->SetLongArrayRegion(array, 0, handles.size(), handles.data());
  }
  return array;
}

JNIEXPORT jdoubleArray JNICALL
Java_com_morvane_trellmoor_internal_TestDesktop_frame(JNIEnv* env,
                                                      jclass,
                                                      jlong view) {
  NSRect frame = ViewOf(view)->frame();
  // The order is x, y, width, height: a view fresh from newParentView gives 0, 0, 800, 600.
  const jdouble values[] = {frame.origin.x, frame.origin.y, frame.size.width,
                            frame.size.height};
  jdoubleArray array = env->NewDoubleArray(4);
  if (array) {
    env->SetDoubleArrayRegion(array, 0, 4, values);
  }
  return array;
}

JNIEXPORT jlong JNICALL
Java_com_morvane_trellmoor_internal_TestDesktop_layerHostContextId(JNIEnv*,
                                                                   jclass,
                                                                   jlong view) {
  // The first layer host among the direct sublayers wins; deeper layers are not searched. Other
  // layer kinds fail the cast and are passed over, and -1 reports that none was found.
  for (CALayer* sublayer : platform_testing::Sublayers(ViewOf(view)->layer())) {
    if (auto* host = dynamic_cast<CALayerHost*>(sublayer)) {
      return host->contextId();
    }
  }
  return -1;
}

JNIEXPORT jboolean JNICALL
Java_com_morvane_trellmoor_internal_TestDesktop_hasLightGrayBorder(JNIEnv*,
                                                                   jclass,
                                                                   jlong view) {
  ScopedAutoreleasePool pool;
  CALayer* layer = ViewOf(view)->layer();
  // The colours are compared as references, not by their components, so an equal grey made in
  // another way does not count. The width must be exactly 1.0.
  return layer->borderWidth() == 1.0 &&
         layer->borderColor() == NSColor::lightGrayColor()->CGColor();
}

JNIEXPORT jdouble JNICALL
Java_com_morvane_trellmoor_internal_TestDesktop_contentsScale(JNIEnv*,
                                                              jclass,
                                                              jlong view) {
  // The view must already have a layer; there is no value for a view without one.
  return ViewOf(view)->layer()->contentsScale();
}

JNIEXPORT jintArray JNICALL
Java_com_morvane_trellmoor_internal_TestDesktop_shownImagePixels(JNIEnv* env,
                                                                 jclass,
                                                                 jlong view) {
  ScopedAutoreleasePool pool;
  // A layer's contents can be an image or an IOSurface. The cast gives null for empty contents and
  // for a surface alike, so a null result means that no NSImage is shown.
  auto* image = dynamic_cast<NSImage*>(ViewOf(view)->layer()->contents());
  if (!image) {
    return nullptr;
  }
  CGImageRef cg_image =
      image->CGImageForProposedRect(nullptr, nullptr, nullptr);
  const CGImage::Format& format = cg_image->format();
  // A Copy function returns an owned reference, which kAssume takes over, so the bytes stay valid
  // through the loop and are released afterwards.
  ScopedTypeRef<CFDataRef> data(
      CGDataProviderCopyData(CGImageGetDataProvider(cg_image)),
      OwnershipPolicy::kAssume);
  // Row by row, as the image reads its bytes.
  std::vector<jint> pixels(format.width * format.height);
  // The target advances in pixels and the source in bytes, as rows may be padded. With width 3 and
  // bytes_per_row 16, each row copies 12 bytes and skips 4. One memcpy of the whole image would
  // carry the padding into the pixels.
  for (size_t row = 0; row < format.height; ++row) {
    memcpy(pixels.data() + row * format.width,
           CFDataGetBytePtr(data.get()) + row * format.bytes_per_row,
           format.width * 4);
  }
  // Each jint holds a pixel's four bytes in memory order: on a little-endian machine the bytes 1,
  // 2, 3, 4 read as 0x04030201.
  jintArray array = env->NewIntArray(pixels.size());
  if (array) {
    env->SetIntArrayRegion(array, 0, pixels.size(), pixels.data());
  }
  return array;
}

JNIEXPORT jlong JNICALL
Java_com_morvane_trellmoor_internal_TestDesktop_newIoSurfacePort(JNIEnv*,
                                                                 jclass,
                                                                 jint width,
                                                                 jint height) {
  // When no surface can be made the result is MACH_PORT_NULL, which is 0. Otherwise the caller
  // receives a send right of its own, which lasts until it is deallocated.
  ScopedTypeRef<IOSurfaceRef> surface =
      platform_testing::NewIOSurface(width, height);
  // The right keeps the surface's memory; the surface object may go.
  return surface ? IOSurfaceCreateMachPort(surface.get()) : MACH_PORT_NULL;
}

JNIEXPORT jlong JNICALL
Java_com_morvane_trellmoor_internal_TestDesktop_ioSurfaceIdOfPort(JNIEnv*,
                                                                  jclass,
                                                                  jlong port) {
  // The look-up returns a retained surface, so kAssume balances it on return. The port is not
  // deallocated here and stays with the caller.
  ScopedTypeRef<IOSurfaceRef> surface(
      IOSurfaceLookupFromMachPort(static_cast<mach_port_t>(port)),
      OwnershipPolicy::kAssume);
  // Surface IDs are unsigned 32-bit values. Widened to jlong first, even 0xFFFFFFFF arrives as
  // 4294967295 and cannot be mistaken for -1.
  return surface ? jlong{IOSurfaceGetID(surface.get())} : -1;
}

JNIEXPORT jlong JNICALL
Java_com_morvane_trellmoor_internal_TestDesktop_shownIoSurfaceId(JNIEnv*,
                                                                 jclass,
                                                                 jlong view) {
  ScopedAutoreleasePool pool;
  // Borrowed from the layer, so unlike the surface in ioSurfaceIdOfPort it gets no scoped holder.
  auto* surface = dynamic_cast<IOSurfaceRef>(ViewOf(view)->layer()->contents());
  return surface ? jlong{IOSurfaceGetID(surface)} : -1;
}

JNIEXPORT jintArray JNICALL
Java_com_morvane_trellmoor_internal_TestDesktop_shownIoSurfacePixels(
    JNIEnv* env,
    jclass,
    jlong view) {
  ScopedAutoreleasePool pool;
  auto* surface = dynamic_cast<IOSurfaceRef>(ViewOf(view)->layer()->contents());
  if (!surface) {
    return nullptr;
  }
  const size_t width = IOSurfaceGetWidth(surface);
  const size_t height = IOSurfaceGetHeight(surface);
  const auto* base =
      static_cast<const uint8_t*>(IOSurfaceGetBaseAddress(surface));
  std::vector<jint> pixels(width * height);
  // Rows may be padded here too. With width 100 and 512 bytes per row, row 2 is read from byte
  // 1024 and written from pixel 200.
  for (size_t row = 0; row < height; ++row) {
    memcpy(pixels.data() + row * width,
           base + row * IOSurfaceGetBytesPerRow(surface), width * 4);
  }
  jintArray array = env->NewIntArray(pixels.size());
  if (array) {
    env->SetIntArrayRegion(array, 0, pixels.size(), pixels.data());
  }
  return array;
}

JNIEXPORT jint JNICALL
Java_com_morvane_trellmoor_internal_TestDesktop_sendRightReferences(
    JNIEnv*,
    jclass,
    jlong port) {
  // Port names are unsigned 32-bit values, which Java carries in a jlong; the cast restores the
  // name.
  return platform_testing::SendRightReferences(static_cast<mach_port_t>(port));
}
