// IOSurface: a block of pixel memory that several processes can share. A
// surface is a sealed memory file (memfd) holding a small header and the
// pixels; its Mach send right carries the file to another process.

#ifndef PLATFORM_IO_SURFACE_IO_SURFACE_H_
#define PLATFORM_IO_SURFACE_IO_SURFACE_H_

#include <stddef.h>
#include <stdint.h>

#include "base/scoped_fd.h"
#include "platform/foundation/ns_dictionary.h"
#include "platform/foundation/ns_object.h"
#include "platform/foundation/ns_string.h"
#include "platform/mach/port.h"

using IOSurfaceID = uint32_t;
using OSType = uint32_t;

// One mapping of a surface's memory file. Immutable once made; the pixels
// are shared, without synchronisation, by every mapping in every process.
class IOSurface : public NSObject {
 public:
  struct Geometry {
    uint32_t width;
    uint32_t height;
    uint32_t bytes_per_element;
    uint32_t bytes_per_row;
    OSType pixel_format;
  };

  // Takes `file`, whose whole length of `mapping_size` bytes is mapped at
  // `mapping`, with the pixels at `pixels`.
  IOSurface(ScopedFd file,
            void* mapping,
            size_t mapping_size,
            void* pixels,
            const Geometry& geometry,
            IOSurfaceID id);

  int file() const { return file_.get(); }
  const Geometry& geometry() const { return geometry_; }
  void* pixels() const { return pixels_; }
  IOSurfaceID id() const { return id_; }

 protected:
  // Unmaps the memory and closes the file.
  ~IOSurface() override;

 private:
  const ScopedFd file_;
  void* const mapping_;
  const size_t mapping_size_;
  void* const pixels_;
  const Geometry geometry_;
  const IOSurfaceID id_;
};

using IOSurfaceRef = IOSurface*;

// Property keys of IOSurfaceCreate, with NSNumber values.
extern NSString* const kIOSurfaceWidth;
extern NSString* const kIOSurfaceHeight;
extern NSString* const kIOSurfaceBytesPerElement;
extern NSString* const kIOSurfaceBytesPerRow;
extern NSString* const kIOSurfacePixelFormat;

// A new surface of kIOSurfaceWidth x kIOSurfaceHeight elements (both
// required, positive) of kIOSurfaceBytesPerElement bytes (default 4), in rows
// of kIOSurfaceBytesPerRow bytes (default width x bytes per element; never
// fewer), with the pixel format kIOSurfacePixelFormat (default 0), its
// pixels zero. One reference for the caller; null when the properties do not
// describe a surface or the memory cannot be made. Any thread.
IOSurfaceRef IOSurfaceCreate(CFDictionaryRef properties);

// A new send right to `buffer`, with one user reference: the caller owns it
// and releases it with mach_port_deallocate. When this process already has a
// name for the surface's memory, that name gains a user reference and is
// returned. MACH_PORT_NULL on failure. Any thread.
mach_port_t IOSurfaceCreateMachPort(IOSurfaceRef buffer);

// A new reference to the surface that the send right `port` names, mapped
// into this process; null when the port names no surface (another kind of
// right, a dead or unknown name, or memory that does not hold a sealed,
// well-formed surface). Never consumes the right: the caller still owns it.
// Any thread.
IOSurfaceRef IOSurfaceLookupFromMachPort(mach_port_t port);

size_t IOSurfaceGetWidth(IOSurfaceRef buffer);
size_t IOSurfaceGetHeight(IOSurfaceRef buffer);
size_t IOSurfaceGetBytesPerElement(IOSurfaceRef buffer);
size_t IOSurfaceGetBytesPerRow(IOSurfaceRef buffer);
// The bytes of the pixels: bytes per row x height.
size_t IOSurfaceGetAllocSize(IOSurfaceRef buffer);
OSType IOSurfaceGetPixelFormat(IOSurfaceRef buffer);
// The first pixel in this process's mapping; writable.
void* IOSurfaceGetBaseAddress(IOSurfaceRef buffer);
// The same for every mapping of one surface, in every process, and unique
// among the surfaces that exist at one time.
IOSurfaceID IOSurfaceGetID(IOSurfaceRef buffer);

#endif  // PLATFORM_IO_SURFACE_IO_SURFACE_H_
