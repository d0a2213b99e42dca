/*
 * Tests surfaces through the public calls, within one process. One test feeds property sets to
 * creation, one sends a surface through a port and compares the two mappings of its memory, and
 * one builds memory files by hand to show which of them lookup refuses. The last two also count
 * the port's user references, since lookup must leave the caller's right alone.
 */
#include "platform/io_surface/io_surface.h"

#include <fcntl.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <vector>

#include "base/scoped_fd.h"
#include "gtest/gtest.h"
#include "platform/foundation/scoped_typeref.h"
#include "platform/mach/descriptor_rights.h"
#include "platform/mach/mach_port.h"
#include "platform/testing/mach_ports.h"
#include "platform/testing/surfaces.h"

namespace {

using platform_testing::IOSurfaceProperties;
using platform_testing::NewIOSurface;
using platform_testing::SendRightReferences;

constexpr OSType kBGRA = 0x42475241;

TEST(IOSurfaceTest, CreateTakesItsGeometryFromTheProperties) {
  struct Case {
    const char* what;
    IOSurfaceProperties properties;
    bool made;
    size_t bytes_per_element = 0;
    size_t bytes_per_row = 0;
    OSType pixel_format = 0;
  } cases[] = {
      {"defaults", {16, 8}, true, 4, 64, 0},
      {"padded rows", {16, 8, 4, 80, kBGRA}, true, 4, 80, kBGRA},
      {"two-byte elements", {16, 8, 2}, true, 2, 32, 0},
      {"no width", {0, 8}, false},
      {"negative height", {16, -1}, false},
      {"rows shorter than the pixels", {16, 8, 4, 63}, false},
      {"width beyond 32 bits", {1LL << 32, 1}, false},
  };
  // The default row is 16 x 4 = 64 bytes, so 63 misses by one; 2^32 is the first width too big for
  // CountProperty, which turns it into 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTypeRef<IOSurfaceRef> surface = NewIOSurface(c.properties);
    ASSERT_EQ(c.made, static_cast<bool>(surface));
    if (!surface) {
      continue;
    }
    EXPECT_EQ(size_t(c.properties.width), IOSurfaceGetWidth(surface.get()));
    EXPECT_EQ(size_t(c.properties.height), IOSurfaceGetHeight(surface.get()));
    EXPECT_EQ(c.bytes_per_element, IOSurfaceGetBytesPerElement(surface.get()));
    EXPECT_EQ(c.bytes_per_row, IOSurfaceGetBytesPerRow(surface.get()));
    EXPECT_EQ(c.pixel_format, IOSurfaceGetPixelFormat(surface.get()));
    const size_t size = IOSurfaceGetAllocSize(surface.get());
    // Row padding counts: 80 x 8 = 640 bytes, where the elements alone take 512. The zero check
    // below covers the padding too.
    EXPECT_EQ(c.bytes_per_row * c.properties.height, size);
    std::vector<uint8_t> zeros(size, 0);
    EXPECT_EQ(
        0, memcmp(zeros.data(), IOSurfaceGetBaseAddress(surface.get()), size));
  }
}

TEST(IOSurfaceTest, PortNamesTheSameMemoryAndLookupKeepsTheRight) {
  ScopedTypeRef<IOSurfaceRef> surface = NewIOSurface({4, 2, 4, 16, kBGRA});
  ASSERT_TRUE(surface);
  // Two rows of 16 bytes: the fill covers exactly the pixels, and index 31 below reads the last of
  // them.
  memset(IOSurfaceGetBaseAddress(surface.get()), 0x5A, 32);

  mach_port_t port = IOSurfaceCreateMachPort(surface.get());
  ASSERT_NE(MACH_PORT_NULL, port);
  EXPECT_EQ(1u, SendRightReferences(port));
  // A second right to the same surface shares the name.
  EXPECT_EQ(port, IOSurfaceCreateMachPort(surface.get()));
  EXPECT_EQ(2u, SendRightReferences(port));

  // Lookup returns a reference that the caller already owns, so the wrapper takes it over;
  // retaining it again would keep the surface mapped for good.
  ScopedTypeRef<IOSurfaceRef> found(IOSurfaceLookupFromMachPort(port),
                                    OwnershipPolicy::kAssume);
  ASSERT_TRUE(found);
  EXPECT_EQ(2u, SendRightReferences(port));
  // Each lookup builds a new object with its own mapping; the ids match because both descriptors
  // report one inode.
  EXPECT_NE(surface.get(), found.get());
  EXPECT_EQ(IOSurfaceGetID(surface.get()), IOSurfaceGetID(found.get()));
  EXPECT_EQ(16u, IOSurfaceGetBytesPerRow(found.get()));
  EXPECT_EQ(kBGRA, IOSurfaceGetPixelFormat(found.get()));
  EXPECT_EQ(0x5A,
            static_cast<uint8_t*>(IOSurfaceGetBaseAddress(found.get()))[31]);
  // One memory: a write through either mapping shows in the other.
  static_cast<uint8_t*>(IOSurfaceGetBaseAddress(found.get()))[0] = 0xC3;
  EXPECT_EQ(0xC3,
            static_cast<uint8_t*>(IOSurfaceGetBaseAddress(surface.get()))[0]);

  // The found surface keeps its memory without the right or the original.
  EXPECT_EQ(KERN_SUCCESS, mach_port_deallocate(mach_task_self(), port));
  // One release for each of the two IOSurfaceCreateMachPort calls; after them the name holds no
  // right, which the last lookup in this test relies on.
  EXPECT_EQ(KERN_SUCCESS, mach_port_deallocate(mach_task_self(), port));
  EXPECT_EQ(0u, SendRightReferences(port));
  surface.reset();
  EXPECT_EQ(0xC3,
            static_cast<uint8_t*>(IOSurfaceGetBaseAddress(found.get()))[0]);
  EXPECT_EQ(nullptr, IOSurfaceLookupFromMachPort(port));
}

// A memory file with `header` words at offset 0, sealed as given.
ScopedFd MemoryFile(const std::vector<uint32_t>& header,
                    size_t size,
                    bool sealed) {
  ScopedFd file(memfd_create("not-a-surface", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  EXPECT_TRUE(file.is_valid());
  EXPECT_EQ(0, ftruncate(file.get(), static_cast<off_t>(size)));
  const ssize_t bytes = static_cast<ssize_t>(header.size() * sizeof(uint32_t));
  EXPECT_EQ(bytes, pwrite(file.get(), header.data(), bytes, 0));
  // Sealing comes last because ftruncate could not grow a sealed file. Lookup asks for just these
  // two seals, so the file passes without F_SEAL_SEAL.
  if (sealed) {
    EXPECT_EQ(0, fcntl(file.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW));
  }
  return file;
}

TEST(IOSurfaceTest, LookupOfAPortThatNamesNoSurfaceGivesNullAndKeepsTheRight) {
  // magic, width, height, bytes per element, bytes per row, pixel format
  const uint32_t magic = 0x494F5366;
  struct Case {
    const char* what;
    std::vector<uint32_t> header;
    // 96 is exactly what a 4 x 2 surface with 16-byte rows needs: 64 + 2 x 16.
    size_t size;
    bool sealed;
  } cases[] = {
      {"an unsealed file with a good header",
       {magic, 4, 2, 4, 16, 0},
       96,
       false},
      {"another magic number", {magic + 1, 4, 2, 4, 16, 0}, 96, true},
      {"rows beyond the end of the file", {magic, 4, 3, 4, 16, 0}, 96, true},
      {"rows shorter than the pixels", {magic, 4, 2, 4, 15, 0}, 96, true},
      {"no width", {magic, 0, 2, 4, 16, 0}, 96, true},
      {"a file shorter than a header", {}, 8, true},
  };
  // Traced through lookup: three rows need 64 + 48 = 112 bytes of the 96, 15 bytes per row are one
  // short of 4 x 4, and from an 8-byte file pread returns less than the 24-byte header.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedFd file = MemoryFile(c.header, c.size, c.sealed);
    mach_port_t port = platform_mach_insert_send_right(file.get());
    ASSERT_NE(MACH_PORT_NULL, port);
    EXPECT_EQ(nullptr, IOSurfaceLookupFromMachPort(port));
    EXPECT_EQ(1u, SendRightReferences(port));
    EXPECT_EQ(KERN_SUCCESS, mach_port_deallocate(mach_task_self(), port));
  }
  // The well-formed control case is found.
  ScopedFd good = MemoryFile({magic, 4, 2, 4, 16, 0}, 96, true);
  // The same words and size as the first refused case, but sealed, which shows that the missing
  // seals alone caused that refusal.
  mach_port_t port = platform_mach_insert_send_right(good.get());
  ScopedTypeRef<IOSurfaceRef> found(IOSurfaceLookupFromMachPort(port),
                                    OwnershipPolicy::kAssume);
  EXPECT_TRUE(found);
  EXPECT_EQ(KERN_SUCCESS, mach_port_deallocate(mach_task_self(), port));

  // Names that hold no send right.
  mach_port_name_t receive = MACH_PORT_NULL;
  ASSERT_EQ(
      KERN_SUCCESS,
      mach_port_allocate(mach_task_self(), MACH_PORT_RIGHT_RECEIVE, &receive));
  // The name is live but has only a receive right, so it is not enough for lookup that a name
  // exists.
  EXPECT_EQ(nullptr, IOSurfaceLookupFromMachPort(receive));
  EXPECT_EQ(nullptr, IOSurfaceLookupFromMachPort(MACH_PORT_NULL));
  EXPECT_EQ(nullptr, IOSurfaceLookupFromMachPort(MACH_PORT_DEAD));
  EXPECT_EQ(nullptr, IOSurfaceLookupFromMachPort(0x12345));
}

}  // namespace
