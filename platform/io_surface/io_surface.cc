/*
 * Makes surfaces in sealed memory files and opens those that arrive through ports. Creation takes
 * the geometry from a property dictionary, lookup takes it from the header of the received file,
 * and both pass it through FileSizeFor, where 0 means no surface, before MapSurface maps the file
 * and builds the object. The getters answer from the object's own copy of the geometry, so later
 * writes to the shared header do not change them.
 */
#include "platform/io_surface/io_surface.h"

#include <fcntl.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <utility>

#include "platform/foundation/ns_number.h"
#include "platform/mach/descriptor_rights.h"

NSString* const kIOSurfaceWidth = NSString::constantString("IOSurfaceWidth");
NSString* const kIOSurfaceHeight = NSString::constantString("IOSurfaceHeight");
NSString* const kIOSurfaceBytesPerElement =
    NSString::constantString("IOSurfaceBytesPerElement");
NSString* const kIOSurfaceBytesPerRow =
    NSString::constantString("IOSurfaceBytesPerRow");
NSString* const kIOSurfacePixelFormat =
    NSString::constantString("IOSurfacePixelFormat");

namespace {

// The memory file: the header at offset 0, the pixels from kPixelOffset. A
// peer process may have written the file, so nothing in it is trusted before
// it is checked.
constexpr uint32_t kMagic = 0x494F5366;  // "IOSf"
constexpr size_t kPixelOffset = 64;

// Processes that share a surface exchange these bytes, so the order and width of the fields are a
// format: six 32-bit words, 24 bytes in all.
struct FileHeader {
  uint32_t magic;
  IOSurface::Geometry geometry;
};
static_assert(sizeof(FileHeader) <= kPixelOffset);

// The seals that make the file's length fixed, so that no process can cut
// the pixels from under another's mapping.
constexpr int kSizeSeals = F_SEAL_SHRINK | F_SEAL_GROW;

// The file length for `geometry`, 0 when it does not describe a surface.
uint64_t FileSizeFor(const IOSurface::Geometry& g) {
  // The row check multiplies in 64 bits: a width of 65536 with 65536 bytes per element would wrap
  // to 0 in 32 bits and pass with any row length.
  if (g.width == 0 || g.height == 0 || g.bytes_per_element == 0 ||
      uint64_t{g.bytes_per_row} < uint64_t{g.width} * g.bytes_per_element) {
    return 0;
  }
  // Cannot wrap: the product of two 32-bit values is at most 2^64 - 2^33 + 1. Two rows of 16 bytes
  // give 64 + 32 = 96.
  return kPixelOffset + uint64_t{g.bytes_per_row} * g.height;
}

// The NSNumber under `key`; nullopt when there is none.
std::optional<long long> NumberProperty(CFDictionaryRef properties,
                                        NSString* key) {
  // A value of another class fails the cast and counts as absent.
  const auto* number =
      dynamic_cast<const NSNumber*>(properties->objectForKey(key));
  if (!number) {
    return std::nullopt;
  }
  return number->longLongValue();
}

// A count property: `fallback` when absent, 0 when it is not a positive
// 32-bit number.
uint32_t CountProperty(CFDictionaryRef properties,
                       NSString* key,
                       uint64_t fallback) {
  // A fallback too big for 32 bits turns into 0, so a width of 2^30 at 4 bytes per element, with
  // no row length given, makes no surface.
  const long long value = NumberProperty(properties, key)
                              .value_or(static_cast<long long>(
                                  fallback <= UINT32_MAX ? fallback : 0));
  return value > 0 && value <= UINT32_MAX ? static_cast<uint32_t>(value) : 0;
}

// Maps a checked memory file and wraps it.
IOSurfaceRef MapSurface(ScopedFd file,
                        const IOSurface::Geometry& geometry,
                        size_t size) {
  // The inode number becomes the id, since descriptors of one memory file agree on it in every
  // process. Reading it before mapping means a failure here leaves nothing to unmap.
  struct stat status;
  if (fstat(file.get(), &status) != 0) {
    return nullptr;
  }
  void* mapping =
      mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, file.get(), 0);
  if (mapping == MAP_FAILED) {
    return nullptr;
  }
  void* pixels = static_cast<uint8_t*>(mapping) + kPixelOffset;
  return NSObject::alloc<IOSurface>(std::move(file), mapping, size, pixels,
                                    geometry,
                                    static_cast<IOSurfaceID>(status.st_ino));
}

}  // namespace

IOSurface::IOSurface(ScopedFd file,
                     void* mapping,
                     size_t mapping_size,
                     void* pixels,
                     const Geometry& geometry,
                     IOSurfaceID id)
    : file_(std::move(file)),
      mapping_(mapping),
      mapping_size_(mapping_size),
      pixels_(pixels),
      geometry_(geometry),
      id_(id) {}

IOSurface::~IOSurface() {
  munmap(mapping_, mapping_size_);
}

IOSurfaceRef IOSurfaceCreate(CFDictionaryRef properties) {
  IOSurface::Geometry geometry;
  geometry.width = CountProperty(properties, kIOSurfaceWidth, 0);
  geometry.height = CountProperty(properties, kIOSurfaceHeight, 0);
  geometry.bytes_per_element =
      CountProperty(properties, kIOSurfaceBytesPerElement, 4);
  geometry.bytes_per_row =
      CountProperty(properties, kIOSurfaceBytesPerRow,
                    uint64_t{geometry.width} * geometry.bytes_per_element);
  geometry.pixel_format = static_cast<OSType>(
      NumberProperty(properties, kIOSurfacePixelFormat).value_or(0));
  const uint64_t size = FileSizeFor(geometry);
  if (size == 0 || size > SIZE_MAX) {
    return nullptr;
  }

  ScopedFd file(memfd_create("IOSurface", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  const FileHeader header{kMagic, geometry};
  // The order matters: the growth seal would refuse the ftruncate, which also supplies the zero
  // pixels. F_SEAL_SEAL stops a peer from adding a write seal, which would make later writable
  // mappings fail.
  if (!file.is_valid() ||
      ftruncate(file.get(), static_cast<off_t>(size)) != 0 ||
      pwrite(file.get(), &header, sizeof(header), 0) !=
          static_cast<ssize_t>(sizeof(header)) ||
      fcntl(file.get(), F_ADD_SEALS, kSizeSeals | F_SEAL_SEAL) != 0) {
    return nullptr;
  }
  return MapSurface(std::move(file), geometry, static_cast<size_t>(size));
}

mach_port_t IOSurfaceCreateMachPort(IOSurfaceRef buffer) {
  return platform_mach_insert_send_right(buffer->file());
}

IOSurfaceRef IOSurfaceLookupFromMachPort(mach_port_t port) {
  // The surface keeps a descriptor of its own: the right's may go with the
  // right.
  ScopedFd file(platform_mach_copy_send_right_descriptor(port));
  if (!file.is_valid()) {
    return nullptr;
  }
  const int seals = fcntl(file.get(), F_GET_SEALS);
  struct stat status;
  FileHeader header;
  // The sign test comes first because -1, the result for a file without seal support, has all bits
  // set and would pass the mask. With both size seals present, the length from fstat can no longer
  // change.
  if (seals < 0 || (seals & kSizeSeals) != kSizeSeals ||
      fstat(file.get(), &status) != 0 ||
      pread(file.get(), &header, sizeof(header), 0) !=
          static_cast<ssize_t>(sizeof(header)) ||
      header.magic != kMagic) {
    return nullptr;
  }
  // Works on the copy in `header`, so a peer that rewrites the file now cannot alter the geometry
  // after the check.
  const uint64_t size = FileSizeFor(header.geometry);
  if (size == 0 || size > static_cast<uint64_t>(status.st_size)) {
    return nullptr;
  }
  // A file longer than its geometry needs is accepted, and mapped whole.
  return MapSurface(std::move(file), header.geometry,
                    static_cast<size_t>(status.st_size));
}

size_t IOSurfaceGetWidth(IOSurfaceRef buffer) {
  return buffer->geometry().width;
}

size_t IOSurfaceGetHeight(IOSurfaceRef buffer) {
  return buffer->geometry().height;
}

size_t IOSurfaceGetBytesPerElement(IOSurfaceRef buffer) {
  return buffer->geometry().bytes_per_element;
}

size_t IOSurfaceGetBytesPerRow(IOSurfaceRef buffer) {
  return buffer->geometry().bytes_per_row;
}

size_t IOSurfaceGetAllocSize(IOSurfaceRef buffer) {
  // Widened before multiplying; the 64 bytes before the pixels are not counted.
  return size_t{buffer->geometry().bytes_per_row} * buffer->geometry().height;
}

OSType IOSurfaceGetPixelFormat(IOSurfaceRef buffer) {
  return buffer->geometry().pixel_format;
}

void* IOSurfaceGetBaseAddress(IOSurfaceRef buffer) {
  return buffer->pixels();
}

IOSurfaceID IOSurfaceGetID(IOSurfaceRef buffer) {
  return buffer->id();
}
