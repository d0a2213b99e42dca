// The engine's side and the toolkit's side of a shared-memory frame, in two
// processes: a writer process (this program, started again with --writer)
// creates a named segment and paints a frame into it; this process opens the
// segment with open_memory, copies a rectangle out of it with update_pixels,
// checks every byte of the copy and prints a one-line report.

#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "native/toolkit.h"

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
  close_memory(memory_id);
  bool name_removed = shm_open(name.c_str(), O_RDONLY, 0) == -1;

  printf(
      "shared memory: a writer process filled %s (%dx%d); memory id %lld; "
      "update_pixels copied %dx%d at (%d,%d): %s (%lld wrong bytes, "
      "checksum %016llx); after close_memory the name is %s\n",
      name.c_str(), kWidth, kHeight, static_cast<long long>(memory_id),
      kRectWidth, kRectHeight, kX, kY, wrong == 0 ? "OK" : "MISMATCH",
      static_cast<long long>(wrong), static_cast<unsigned long long>(checksum),
      name_removed ? "gone" : "STILL THERE");
  return wrong == 0 && name_removed ? 0 : 1;
}
