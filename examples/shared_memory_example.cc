// The engine's side and the toolkit's side of a frame, in separate
// processes. Shared memory: a writer process (this program, started again
// with --writer) creates a named segment and paints a frame into it; this
// process opens the segment with open_memory, copies a rectangle out of it
// with update_pixels and checks every byte of the copy, then shows the whole
// frame in a native view with update_surface and reads back what the view's
// layer shows after close_memory. IOSurface: this process runs an IOSurface
// service; a peer process (io_surface_peer) makes a surface, hands it to the
// service and prints the name that the right got here; set_ns_view_surface
// shows the surface in the view through that name. One report line each.

#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "native/toolkit.h"
#include "platform/appkit/ns_color.h"
#include "platform/appkit/ns_image.h"
#include "platform/appkit/ns_view.h"
#include "platform/core_graphics/cg_data_provider.h"
#include "platform/core_graphics/cg_image.h"
#include "platform/dispatch/dispatch.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/foundation/ns_array.h"
#include "platform/foundation/scoped_typeref.h"
#include "platform/io_surface/io_surface.h"
#include "platform/mach/mach_port.h"

extern char** environ;

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 360;
constexpr int32_t kFrameBytes = kWidth * kHeight * 4;

// The rectangle that the example copies.
constexpr int32_t kX = 100, kY = 50, kRectWidth = 320, kRectHeight = 200;

// Pixel (x, y) of the writer's frame, as little-endian BGRX bytes.
uint32_t PixelAt(int32_t x, int32_t y) {
  return static_cast<uint32_t>((x * 7 + y * 13) & 0xFF) |
         static_cast<uint32_t>(x & 0xFF) << 8 |
         static_cast<uint32_t>(y & 0xFF) << 16;
}

int RunWriter(const char* name) {
  int fd = shm_open(name, O_RDWR | O_CREAT | O_EXCL, 0600);
  if (fd == -1 || ftruncate(fd, kFrameBytes) != 0) {
    perror("writer: shm_open/ftruncate");
    return 1;
  }
  void* mapping =
      mmap(nullptr, kFrameBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (mapping == MAP_FAILED) {
    perror("writer: mmap");
    return 1;
  }
  uint32_t* pixels = static_cast<uint32_t*>(mapping);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      pixels[y * kWidth + x] = PixelAt(x, y);
    }
  }
  munmap(mapping, kFrameBytes);
  return 0;
}

bool RunChild(const char* self, const std::string& name) {
  const char* argv[] = {self, "--writer", name.c_str(), nullptr};
  pid_t pid;
  if (posix_spawn(&pid, self, nullptr, nullptr, const_cast<char**>(argv),
                  environ) != 0) {
    perror("posix_spawn");
    return false;
  }
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// What a view's layer shows.
struct Shown {
  bool image = false;
  size_t width = 0;
  size_t height = 0;
  double scale = 0;
  bool light_gray_border = false;
  int64_t wrong = 0;  // pixels that differ from the writer's frame
  uint64_t checksum = 0;
};

// Runs `read` on the main thread, after the blocks posted before, with the
// layer of the one subview of `parent` (null when there is none), and stores
// what it returns. False when the main thread does not answer in time.
template <typename Result, typename Read>
bool ReadOnMainThread(NSView* parent, Read read, Result* out) {
  auto answer = std::make_shared<std::promise<Result>>();
  std::future<Result> future = answer->get_future();
  // The block holds the parent, and the answer, for as long as it may wait.
  ScopedTypeRef<NSView*> held_parent(parent, OwnershipPolicy::kRetain);
  dispatch_async(dispatch_get_main_queue(), [parent = std::move(held_parent),
                                             answer, read] {
    ScopedAutoreleasePool pool;
    NSArray* subviews = parent->subviews();
    CALayer* layer =
        subviews->count() == 1
            ? static_cast<NSView*>(subviews->firstObject())->layer()
            : nullptr;
    answer->set_value(read(layer));
  });
  if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    return false;
  }
  *out = future.get();
  return true;
}

// What the layer shows when it is an image of the writer's frame.
Shown ReadShownImage(CALayer* layer) {
  Shown result;
  NSImage* image = layer ? dynamic_cast<NSImage*>(layer->contents()) : nullptr;
  CGImageRef cg_image =
      image ? image->CGImageForProposedRect(nullptr, nullptr, nullptr)
            : nullptr;
  if (!cg_image) {
    return result;
  }
  result.image = true;
  result.width = CGImageGetWidth(cg_image);
  result.height = CGImageGetHeight(cg_image);
  result.scale = layer->contentsScale();
  result.light_gray_border =
      layer->borderColor() == NSColor::lightGrayColor()->CGColor() &&
      layer->borderWidth() == 1.0;
  CFDataRef data = CGDataProviderCopyData(CGImageGetDataProvider(cg_image));
  const uint8_t* bytes = CFDataGetBytePtr(data);
  const size_t row_bytes = CGImageGetBytesPerRow(cg_image);
  for (size_t y = 0; y < result.height; ++y) {
    for (size_t x = 0; x < result.width; ++x) {
      uint32_t pixel;
      memcpy(&pixel, bytes + y * row_bytes + x * 4, sizeof(pixel));
      result.wrong +=
          pixel != PixelAt(static_cast<int32_t>(x), static_cast<int32_t>(y));
      result.checksum = result.checksum * 31 + pixel;
    }
  }
  CFRelease(data);
  return result;
}

// The pixel that the peer paints its whole surface with.
constexpr uint32_t kPeerPixel = 0xff4080c0;

// What the layer shows when it is an IOSurface painted with kPeerPixel.
Shown ReadShownSurface(CALayer* layer) {
  Shown result;
  IOSurfaceRef surface =
      layer ? dynamic_cast<IOSurfaceRef>(layer->contents()) : nullptr;
  if (!surface) {
    return result;
  }
  result.image = true;
  result.width = IOSurfaceGetWidth(surface);
  result.height = IOSurfaceGetHeight(surface);
  result.scale = layer->contentsScale();
  const auto* bytes =
      static_cast<const uint8_t*>(IOSurfaceGetBaseAddress(surface));
  for (size_t y = 0; y < result.height; ++y) {
    for (size_t x = 0; x < result.width; ++x) {
      uint32_t pixel;
      memcpy(&pixel, bytes + y * IOSurfaceGetBytesPerRow(surface) + x * 4,
             sizeof(pixel));
      result.wrong += pixel != kPeerPixel;
      result.checksum = result.checksum * 31 + pixel;
    }
  }
  return result;
}

// Runs io_surface_peer for `service` with one command an argument and
// returns the name that its reply to message 1 reported, or MACH_PORT_NULL.
mach_port_t RegisterSurfaceFromPeer(const std::string& service) {
  const std::string make_surface = "surface " + std::to_string(kWidth) + " " +
                                   std::to_string(kHeight) + " ff4080c0";
  const char* argv[] = {IO_SURFACE_PEER_PATH, service.c_str(),
                        make_surface.c_str(), "register 0", nullptr};
  int output[2];
  if (pipe2(output, O_CLOEXEC) != 0) {
    return MACH_PORT_NULL;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  pid_t pid;
  const bool spawned =
      posix_spawn(&pid, IO_SURFACE_PEER_PATH, &actions, nullptr,
                  const_cast<char**>(argv), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(output[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n;
       spawned && (n = read(output[0], buffer, sizeof(buffer))) > 0;) {
    text.append(buffer, static_cast<size_t>(n));
  }
  close(output[0]);
  int status = 0;
  if (!spawned || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return MACH_PORT_NULL;
  }
  // "surface 0\nname <name> reply <bytes>\n"
  unsigned name = 0;
  const size_t at = text.find("name ");
  return at != std::string::npos &&
                 sscanf(text.c_str() + at, "name %u", &name) == 1
             ? name
             : MACH_PORT_NULL;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "--writer") == 0) {
    return RunWriter(argv[2]);
  }
  const std::string name = "/toolkit-example-" + std::to_string(getpid());
  if (!RunChild(argv[0], name)) {
    fprintf(stderr, "the writer process failed\n");
    shm_unlink(name.c_str());
    return 1;
  }

  const int64_t memory_id = open_memory(name.c_str(), kFrameBytes);
  if (memory_id == 0) {
    fprintf(stderr, "open_memory(%s) failed\n", name.c_str());
    shm_unlink(name.c_str());
    return 1;
  }
  // The destination has the segment's layout: the rectangle lands at the
  // offsets it has in the frame.
  std::vector<uint32_t> copy(kWidth * kHeight, 0);
  update_pixels(memory_id, kX, kY, kRectWidth, kRectHeight, kWidth,
                reinterpret_cast<uint8_t*>(copy.data()));

  int64_t wrong = 0;
  uint64_t checksum = 0;
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      bool inside =
          x >= kX && x < kX + kRectWidth && y >= kY && y < kY + kRectHeight;
      uint32_t expected = inside ? PixelAt(x, y) : 0;
      uint32_t actual = copy[y * kWidth + x];
      wrong += actual != expected;
      checksum = checksum * 31 + actual;
    }
  }

  // The whole frame in a native view: the view goes into a parent view on
  // the main thread, and update_surface gives its layer an image of a copy
  // of the segment, which stays after the segment is closed.
  ScopedTypeRef<NSView*> parent(NSObject::alloc<NSView>(),
                                OwnershipPolicy::kAssume);
  parent->initWithFrame(NSMakeRect(0, 0, kWidth, kHeight));
  const int64_t view_id = create_ns_view(0, 0, kWidth, kHeight);
  show_ns_view(reinterpret_cast<int64_t>(parent.get()), view_id);
  update_surface(view_id, kWidth, kHeight, memory_id, /*show_border=*/true,
                 /*scale=*/1.0f);

  close_memory(memory_id);
  bool name_removed = shm_open(name.c_str(), O_RDONLY, 0) == -1;
  Shown shown;
  if (!ReadOnMainThread(parent.get(), ReadShownImage, &shown)) {
    fprintf(stderr, "the main thread did not answer\n");
    return 1;
  }
  const bool shown_ok = shown.image && shown.wrong == 0 &&
                        shown.width == size_t{kWidth} &&
                        shown.height == size_t{kHeight};

  // The IOSurface road: a peer process hands a surface to this process's
  // service, and the name that the right got here shows it in the view.
  const std::string service = "toolkit-example." + std::to_string(getpid());
  create_io_surface_service(service.c_str());
  const mach_port_t surface_name = RegisterSurfaceFromPeer(service);
  set_ns_view_surface(view_id, surface_name, /*show_border=*/false,
                      /*scale=*/2.0f);
  Shown surface;
  if (!ReadOnMainThread(parent.get(), ReadShownSurface, &surface)) {
    fprintf(stderr, "the main thread did not answer\n");
    return 1;
  }
  // set_ns_view_surface used the right's one reference.
  mach_port_type_t type;
  const bool right_used = mach_port_type(mach_task_self(), surface_name,
                                         &type) == KERN_INVALID_NAME;
  const bool surface_ok = MACH_PORT_VALID(surface_name) && surface.image &&
                          surface.wrong == 0 &&
                          surface.width == size_t{kWidth} &&
                          surface.height == size_t{kHeight} && right_used;
  delete_io_surface_service(service.c_str());
  delete_ns_view(view_id);

  printf(
      "shared memory: a writer process filled %s (%dx%d); memory id %lld; "
      "update_pixels copied %dx%d at (%d,%d): %s (%lld wrong bytes, "
      "checksum %016llx); after close_memory the name is %s, and view %lld "
      "(update_surface) shows %s: a %zux%zu image at scale %.1f%s, %lld wrong "
      "pixels, checksum %016llx\n",
      name.c_str(), kWidth, kHeight, static_cast<long long>(memory_id),
      kRectWidth, kRectHeight, kX, kY, wrong == 0 ? "OK" : "MISMATCH",
      static_cast<long long>(wrong), static_cast<unsigned long long>(checksum),
      name_removed ? "gone" : "STILL THERE", static_cast<long long>(view_id),
      shown_ok ? "the frame" : "SOMETHING ELSE", shown.width, shown.height,
      shown.scale, shown.light_gray_border ? " with a light-gray border" : "",
      static_cast<long long>(shown.wrong),
      static_cast<unsigned long long>(shown.checksum));
  printf(
      "io surface: a peer process handed a %dx%d surface to service %s and "
      "got name %u; view %lld (set_ns_view_surface) shows %s: a %zux%zu "
      "surface at scale %.1f, %lld wrong pixels, checksum %016llx; the "
      "right's reference is %s\n",
      kWidth, kHeight, service.c_str(), surface_name,
      static_cast<long long>(view_id),
      surface_ok ? "the peer's surface" : "SOMETHING ELSE", surface.width,
      surface.height, surface.scale, static_cast<long long>(surface.wrong),
      static_cast<unsigned long long>(surface.checksum),
      right_used ? "used" : "STILL HELD");
  return wrong == 0 && name_removed && shown_ok && surface_ok ? 0 : 1;
}
