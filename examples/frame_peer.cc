// frame_peer <segment name> <width> <height> <frames>
//
// The engine's side of the Java frame example, in a process of its own: it
// creates the named shared-memory segment, then paints the frames into it
// one after another. When frame k is in the segment it writes the line
// "frame <k> <crc>" to standard output, crc being the CRC-32 of the frame's
// bytes as 8 hex digits, and waits for the line "next" on standard input
// before it paints over it. After the last frame it waits for "done" and
// leaves the segment to the reader, whose closeMemory removes its name; when
// its input ends early it removes the name itself and fails.

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <string>

namespace {

uint32_t Crc32(const uint8_t* bytes, size_t size) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> made{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int bit = 0; bit < 8; ++bit) {
        c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      }
      made[i] = c;
    }
    return made;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  }
  return crc ^ 0xFFFFFFFFu;
}

// Pixel (x, y) of frame k as blue, green, red and an unused byte.
void PaintFrame(uint8_t* pixels, int width, int height, int k) {
  for (int y = 0; y < height; ++y) {
    uint8_t* row = pixels + static_cast<size_t>(y) * width * 4;
    for (int x = 0; x < width; ++x) {
      row[4 * x + 0] = static_cast<uint8_t>(x + 7 * k);
      row[4 * x + 1] = static_cast<uint8_t>(y + 13 * k);
      row[4 * x + 2] = static_cast<uint8_t>(x ^ y ^ k);
      row[4 * x + 3] = 0xFF;
    }
  }
}

// Whether the next line of standard input is `expected`.
bool ReadLine(const char* expected) {
  char line[64];
  if (!fgets(line, sizeof(line), stdin)) {
    return false;
  }
  line[strcspn(line, "\n")] = '\0';
  return strcmp(line, expected) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: %s <segment name> <width> <height> <frames>\n",
            argv[0]);
    return 2;
  }
  const char* name = argv[1];
  const int width = atoi(argv[2]);
  const int height = atoi(argv[3]);
  const int frames = atoi(argv[4]);
  const size_t size = static_cast<size_t>(width) * height * 4;
  if (width <= 0 || height <= 0 || frames <= 0) {
    fprintf(stderr, "frame_peer: bad frame size or count\n");
    return 2;
  }

  int fd = shm_open(name, O_RDWR | O_CREAT | O_EXCL, 0600);
  if (fd == -1 || ftruncate(fd, size) != 0) {
    perror("frame_peer: shm_open/ftruncate");
    return 1;
  }
  void* mapping =
      mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (mapping == MAP_FAILED) {
    perror("frame_peer: mmap");
    shm_unlink(name);
    return 1;
  }
  uint8_t* pixels = static_cast<uint8_t*>(mapping);

  bool read_all = true;
  for (int k = 0; k < frames && read_all; ++k) {
    PaintFrame(pixels, width, height, k);
    printf("frame %d %08x\n", k, Crc32(pixels, size));
    fflush(stdout);
    read_all = ReadLine(k + 1 < frames ? "next" : "done");
  }
  munmap(mapping, size);
  if (!read_all) {
    shm_unlink(name);
    fprintf(stderr, "frame_peer: the reader went away\n");
    return 1;
  }
  return 0;
}
