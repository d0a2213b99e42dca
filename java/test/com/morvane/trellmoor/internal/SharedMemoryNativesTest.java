package com.morvane.trellmoor.internal;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeFalse;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.RandomAccessFile;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.MappedByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.charset.StandardCharsets;
import java.util.Arrays;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicReference;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

class SharedMemoryNativesTest {
  private static final int UNTOUCHED = -1;
  private static final byte UNTOUCHED_BYTE = (byte) 0xA5;

  private static int[] untouchedInts(int count) {
    int[] array = new int[count];
    Arrays.fill(array, UNTOUCHED);
    return array;
  }

  private static byte[] untouchedBytes(int count) {
    byte[] array = new byte[count];
    Arrays.fill(array, UNTOUCHED_BYTE);
    return array;
  }

  /** The int[] that copying exactly the pixel index ranges [from, to) of a segment gives. */
  private static int[] intsWithRanges(int count, int[][] ranges) {
    int[] expected = untouchedInts(count);
    for (int[] range : ranges) {
      for (int i = range[0]; i < range[1]; ++i) {
        expected[i] = TestSegment.pixelValue(i);
      }
    }
    return expected;
  }

  /** The byte[] that copying exactly the pixel index ranges [from, to) of a segment gives. */
  private static byte[] bytesWithRanges(int count, int[][] ranges) {
    byte[] expected = untouchedBytes(count);
    byte[] contents = TestSegment.pixelBytes(count / 4);
    for (int[] range : ranges) {
      System.arraycopy(contents, 4 * range[0], expected, 4 * range[0], 4 * (range[1] - range[0]));
    }
    return expected;
  }

  @Test
  void openMemoryGivesAnIdAndCloseMemoryRemovesTheName() {
    try (TestSegment segment = TestSegment.withPixels(4)) {
      long id = ToolkitLibrary.openMemory(segment.nameText, segment.size);
      assertNotEquals(0, id);
      long second = ToolkitLibrary.openMemory(segment.nameText, segment.size);
      assertTrue(second > id, "ids grow");
      ToolkitLibrary.closeMemory(second);
      assertFalse(segment.exists(), "the last reference removes the name");
      ToolkitLibrary.closeMemory(id);
    }
  }

  @Test
  void openMemoryGivesZeroWhenNothingCanBeOpened() {
    assertEquals(0, ToolkitLibrary.openMemory(TestSegment.uniqueName("-missing"), 16));
    assertEquals(0, ToolkitLibrary.openMemory(null, 16));
  }

  @Test
  void openMemoryPassesTheNameAsModifiedUtf8() {
    // U+1F600 is the surrogate pair D83D DE00: modified UTF-8 encodes each half as three bytes,
    // where standard UTF-8 has the four bytes F0 9F 98 80.
    String prefix = TestSegment.uniqueName("-");
    String text = prefix + "\uD83D\uDE00";
    ByteArrayOutputStream modified = new ByteArrayOutputStream();
    modified.writeBytes(prefix.getBytes(StandardCharsets.US_ASCII));
    modified.writeBytes(new byte[] {(byte) 0xED, (byte) 0xA0, (byte) 0xBD});
    modified.writeBytes(new byte[] {(byte) 0xED, (byte) 0xB8, (byte) 0x80});
    byte[] contents = TestSegment.pixelBytes(1);
    try (TestSegment segment = TestSegment.withRawName(modified.toByteArray(), text, contents)) {
      long id = ToolkitLibrary.openMemory(text, contents.length);
      assertNotEquals(0, id);
      ToolkitLibrary.closeMemory(id);
      assertFalse(segment.exists());
    }
    String other = TestSegment.uniqueName("-") + "\uD83D\uDE00";
    try (TestSegment standard =
        TestSegment.withRawName(other.getBytes(StandardCharsets.UTF_8), other, contents)) {
      assertEquals(0, ToolkitLibrary.openMemory(other, contents.length));
      assertTrue(standard.exists());
    }
  }

  @Test
  void updatePixelIntsCopiesTheRectangleToTheSameIndices() {
    try (TestSegment segment = TestSegment.withPixels(40)) {
      long id = ToolkitLibrary.openMemory(segment.nameText, segment.size);
      int[] pixels = untouchedInts(40);
      ToolkitLibrary.updatePixelInts(id, 2, 1, 3, 2, 10, pixels);
      assertArrayEquals(intsWithRanges(40, new int[][] {{12, 15}, {22, 25}}), pixels);
      ToolkitLibrary.closeMemory(id);
    }
  }

  @Test
  void updatePixelBytesCopiesTheRectangleToTheSameOffsets() {
    try (TestSegment segment = TestSegment.withPixels(40)) {
      long id = ToolkitLibrary.openMemory(segment.nameText, segment.size);
      byte[] pixels = untouchedBytes(160);
      ToolkitLibrary.updatePixelBytes(id, 2, 1, 3, 2, 10, pixels);
      // Pixels 12 to 14 and 22 to 24: bytes 48 to 59 and 88 to 99.
      assertArrayEquals(bytesWithRanges(160, new int[][] {{12, 15}, {22, 25}}), pixels);
      ToolkitLibrary.closeMemory(id);
    }
  }

  @Test
  void aPixelArrivesInTheMachinesByteOrder() {
    try (TestSegment segment = TestSegment.withBytes(new byte[] {1, 2, 3, 4})) {
      long id = ToolkitLibrary.openMemory(segment.nameText, segment.size);
      int[] pixels = new int[1];
      ToolkitLibrary.updatePixelInts(id, 0, 0, 1, 1, 1, pixels);
      assertEquals(0x04030201, pixels[0]);
      ToolkitLibrary.closeMemory(id);
    }
  }

  @Test
  void aMemoryIdThatIsNotOpenChangesNothing() {
    try (TestSegment segment = TestSegment.withPixels(40)) {
      long closed = ToolkitLibrary.openMemory(segment.nameText, segment.size);
      ToolkitLibrary.closeMemory(closed);
      for (long id : new long[] {0, closed, Long.MAX_VALUE}) {
        int[] ints = untouchedInts(40);
        ToolkitLibrary.updatePixelInts(id, 0, 0, 10, 4, 10, ints);
        assertArrayEquals(untouchedInts(40), ints, "memory id " + id);
        byte[] bytes = untouchedBytes(160);
        ToolkitLibrary.updatePixelBytes(id, 0, 0, 10, 4, 10, bytes);
        assertArrayEquals(untouchedBytes(160), bytes, "memory id " + id);
        ToolkitLibrary.closeMemory(id);
      }
    }
  }

  static Stream<Arguments> emptyRectangles() {
    return Stream.of(
        Arguments.of("height 0", 10, 0),
        Arguments.of("height -1", 10, -1),
        Arguments.of("height MIN_VALUE", 10, Integer.MIN_VALUE),
        Arguments.of("width 0", 0, 4));
  }

  @ParameterizedTest(name = "{0}")
  @MethodSource("emptyRectangles")
  void anEmptyRectangleChangesNothing(String label, int width, int height) {
    try (TestSegment segment = TestSegment.withPixels(40)) {
      long id = ToolkitLibrary.openMemory(segment.nameText, segment.size);
      int[] ints = untouchedInts(40);
      ToolkitLibrary.updatePixelInts(id, 0, 0, width, height, 10, ints);
      assertArrayEquals(untouchedInts(40), ints);
      byte[] bytes = untouchedBytes(160);
      ToolkitLibrary.updatePixelBytes(id, 0, 0, width, height, 10, bytes);
      assertArrayEquals(untouchedBytes(160), bytes);
      ToolkitLibrary.closeMemory(id);
    }
  }

  static Stream<Arguments> rectanglesAgainstTheSegmentEnd() {
    // The segment holds 40 pixels; each case gives the pixel ranges that must arrive.
    return Stream.of(
        Arguments.of("last rows past the end", 0, 2, 10, 5, 10, new int[][] {{20, 30}, {30, 40}}),
        Arguments.of("row overhanging the end", 5, 2, 10, 3, 10, new int[][] {{25, 35}}),
        Arguments.of("first row before the start", -3, 0, 5, 2, 10, new int[][] {}),
        Arguments.of("whole rectangle past the end", 0, 4, 10, 2, 10, new int[][] {}),
        // 4 * 2^30 wraps to 0 in 32 bits: the row starts at pixel 2.
        Arguments.of("start wrapping in 32 bits", 2, 4, 3, 1, 1 << 30, new int[][] {{2, 5}}));
  }

  @ParameterizedTest(name = "{0}")
  @MethodSource("rectanglesAgainstTheSegmentEnd")
  void aCopyStopsBeforeARowOutsideTheSegment(
      String label, int x, int y, int width, int height, int stride, int[][] copied) {
    try (TestSegment segment = TestSegment.withPixels(40)) {
      long id = ToolkitLibrary.openMemory(segment.nameText, segment.size);
      int[] ints = untouchedInts(80);
      ToolkitLibrary.updatePixelInts(id, x, y, width, height, stride, ints);
      assertArrayEquals(intsWithRanges(80, copied), ints);

      byte[] bytes = untouchedBytes(320);
      ToolkitLibrary.updatePixelBytes(id, x, y, width, height, stride, bytes);
      assertArrayEquals(bytesWithRanges(320, copied), bytes);
      ToolkitLibrary.closeMemory(id);
    }
  }

  @Test
  void aCopyStopsAtTheFirstRowTheArrayRefuses() {
    try (TestSegment segment = TestSegment.withPixels(40)) {
      long id = ToolkitLibrary.openMemory(segment.nameText, segment.size);
      // Rows 0 and 1 fit into 25 ints, row 2 (indices 20 to 29) does not.
      int[] ints = untouchedInts(25);
      assertThrows(
          ArrayIndexOutOfBoundsException.class,
          () -> ToolkitLibrary.updatePixelInts(id, 0, 0, 10, 4, 10, ints));
      assertArrayEquals(intsWithRanges(25, new int[][] {{0, 20}}), ints);

      byte[] bytes = untouchedBytes(100);
      assertThrows(
          ArrayIndexOutOfBoundsException.class,
          () -> ToolkitLibrary.updatePixelBytes(id, 0, 0, 10, 4, 10, bytes));
      assertArrayEquals(bytesWithRanges(100, new int[][] {{0, 20}}), bytes);
      ToolkitLibrary.closeMemory(id);
    }
  }

  @Test
  void aNullArrayRaisesNullPointerException() {
    try (TestSegment segment = TestSegment.withPixels(40)) {
      long id = ToolkitLibrary.openMemory(segment.nameText, segment.size);
      assertThrows(
          NullPointerException.class,
          () -> ToolkitLibrary.updatePixelInts(id, 0, 0, 10, 4, 10, null));
      assertThrows(
          NullPointerException.class,
          () -> ToolkitLibrary.updatePixelBytes(id, 0, 0, 10, 4, 10, null));
      ToolkitLibrary.closeMemory(id);
    }
  }

  @Test
  void copiesRacingACloseOnAnotherThreadAreWholeOrNothing() throws Exception {
    final int width = 512;
    final int height = 256;
    try (TestSegment segment = TestSegment.withPixels(width * height)) {
      long id = ToolkitLibrary.openMemory(segment.nameText, segment.size);
      int[] frame = intsWithRanges(width * height, new int[][] {{0, width * height}});
      int[] untouched = untouchedInts(width * height);
      CountDownLatch copying = new CountDownLatch(1);
      AtomicReference<String> failure = new AtomicReference<>();
      Thread copier =
          new Thread(
              () -> {
                int[] pixels = new int[width * height];
                // Every copy that starts before the close completes, so each array is either the
                // whole frame or untouched; the copies end once the close has happened.
                for (int copy = 0; copy < 1_000_000; ++copy) {
                  Arrays.fill(pixels, UNTOUCHED);
                  ToolkitLibrary.updatePixelInts(id, 0, 0, width, height, width, pixels);
                  copying.countDown();
                  if (Arrays.equals(pixels, untouched)) {
                    return;
                  }
                  if (!Arrays.equals(pixels, frame)) {
                    failure.set("copy " + copy + " is partial");
                    return;
                  }
                }
                failure.set("the close never took effect");
              });
      copier.start();
      assertTrue(copying.await(30, TimeUnit.SECONDS));
      ToolkitLibrary.closeMemory(id);
      copier.join(TimeUnit.SECONDS.toMillis(30));
      assertFalse(copier.isAlive());
      assertEquals(null, failure.get());
      assertFalse(segment.exists(), "the last copy's reference removed the name");
    }
  }

  // --- A writer that shrinks its object under the library's mapping ----------------------------

  // Keeps reads of a mapped buffer from being optimised away.
  private static volatile int sink;

  private static final int SHRINK_WIDTH = 256;
  private static final int SHRINK_HEIGHT = 48;
  private static final int SHRINK_PIXELS = SHRINK_WIDTH * SHRINK_HEIGHT;

  /** Copies the whole frame of {@code id} with the native of the element type, as ints. */
  private static int[] copyFrame(long id, boolean ints) {
    if (ints) {
      int[] pixels = untouchedInts(SHRINK_PIXELS);
      ToolkitLibrary.updatePixelInts(id, 0, 0, SHRINK_WIDTH, SHRINK_HEIGHT, SHRINK_WIDTH, pixels);
      return pixels;
    }
    byte[] bytes = untouchedBytes(4 * SHRINK_PIXELS);
    ToolkitLibrary.updatePixelBytes(id, 0, 0, SHRINK_WIDTH, SHRINK_HEIGHT, SHRINK_WIDTH, bytes);
    int[] pixels = new int[SHRINK_PIXELS];
    ByteBuffer.wrap(bytes).order(ByteOrder.nativeOrder()).asIntBuffer().get(pixels);
    return pixels;
  }

  /**
   * The index of the first pixel of {@code pixels} that a copy from an object shrunk to {@code
   * newSize} bytes must not hold, -1 for none: the frame's pixels before the new end, zero bytes
   * from {@code zerosFrom} on, and either in between.
   */
  private static int firstWrongPixel(int[] pixels, int newSize, int zerosFrom) {
    for (int i = 0; i < pixels.length; ++i) {
      for (int b = 0; b < 4; ++b) {
        // Byte b of the pixel in memory, which holds it in the machine's order.
        int offset = 4 * i + b;
        int shift = 8 * (ByteOrder.nativeOrder() == ByteOrder.LITTLE_ENDIAN ? b : 3 - b);
        int actual = (pixels[i] >>> shift) & 0xff;
        int expected = (TestSegment.pixelValue(i) >>> shift) & 0xff;
        boolean right =
            offset < newSize
                ? actual == expected
                : offset < zerosFrom ? actual == expected || actual == 0 : actual == 0;
        if (!right) {
          return i;
        }
      }
    }
    return -1;
  }

  static Stream<Arguments> shrinks() {
    return Stream.of(
        Arguments.of("updatePixelInts, to 0", true, 0),
        Arguments.of("updatePixelInts, inside a row", true, 5 * 1024 + 302),
        Arguments.of("updatePixelBytes, to 0", false, 0),
        Arguments.of("updatePixelBytes, inside a row", false, 5 * 1024 + 302));
  }

  @ParameterizedTest(name = "{0}")
  @MethodSource("shrinks")
  void aCopyFromAShrunkObjectReadsZerosPastItsEnd(String label, boolean ints, int newSize) {
    try (TestSegment segment = TestSegment.withPixels(SHRINK_PIXELS)) {
      long id = ToolkitLibrary.openMemory(segment.nameText, segment.size);
      assertNotEquals(0, id);
      segment.shrink(newSize);
      assertEquals(-1, firstWrongPixel(copyFrame(id, ints), newSize, newSize));
      // The segment stays usable: what is left, then zeros again.
      assertEquals(-1, firstWrongPixel(copyFrame(id, ints), newSize, newSize));
      ToolkitLibrary.closeMemory(id);
      assertFalse(segment.exists());
    }
  }

  @ParameterizedTest(name = "{0}")
  @MethodSource("shrinks")
  void copiesOnAnotherThreadWhileTheObjectShrinks(String label, boolean ints, int newSize)
      throws Exception {
    try (TestSegment segment = TestSegment.withPixels(SHRINK_PIXELS)) {
      long id = ToolkitLibrary.openMemory(segment.nameText, segment.size);
      CountDownLatch copying = new CountDownLatch(1);
      AtomicBoolean shrunk = new AtomicBoolean();
      AtomicReference<String> failure = new AtomicReference<>();
      Thread copier =
          new Thread(
              () -> {
                // A copy that starts after the shrink reads zeros past the end; one that runs
                // across it may have read any byte there before.
                for (int after = 0; after < 3; ) {
                  boolean started = shrunk.get();
                  int zerosFrom = started ? newSize : 4 * SHRINK_PIXELS;
                  int wrong = firstWrongPixel(copyFrame(id, ints), newSize, zerosFrom);
                  if (wrong != -1) {
                    failure.set("pixel " + wrong);
                    return;
                  }
                  copying.countDown();
                  after += started ? 1 : 0;
                }
              });
      copier.start();
      assertTrue(copying.await(20, TimeUnit.SECONDS));
      segment.shrink(newSize);
      shrunk.set(true);
      copier.join();
      assertEquals(null, failure.get());
      ToolkitLibrary.closeMemory(id);
      assertFalse(segment.exists());
    }
  }

  @Test
  void aFaultInAMappedBufferOfJavaStillBecomesTheVmsError() throws IOException {
    // Set where a sanitizer's signal dispatch stands between libjsig and the VM (the build says
    // where); the same build's runs without libjsig still try it.
    assumeFalse(Boolean.getBoolean("toolkit.vmSignalChainBroken"));
    try (TestSegment segment = TestSegment.withPixels(SHRINK_PIXELS)) {
      // With a segment open, the library's SIGBUS handler is in place.
      long id = ToolkitLibrary.openMemory(segment.nameText, segment.size);
      Path file = Files.createTempFile("toolkit-mapped", ".bin");
      try (RandomAccessFile access = new RandomAccessFile(file.toFile(), "rw");
          FileChannel channel = access.getChannel()) {
        access.setLength(8192);
        MappedByteBuffer buffer = channel.map(FileChannel.MapMode.READ_ONLY, 0, 8192);
        access.setLength(0);
        // The VM raises the error at its next check after the fault, not necessarily at the
        // read itself: the reads go on until it arrives.
        assertThrows(
            InternalError.class,
            () -> {
              for (int i = 0; i < Integer.MAX_VALUE; ++i) {
                sink += buffer.get(4096 + (i & 1023));
              }
            });
      } finally {
        Files.delete(file);
      }
      // And the process goes on, copying as before.
      assertEquals(-1, firstWrongPixel(copyFrame(id, true), segment.size, segment.size));
      ToolkitLibrary.closeMemory(id);
    }
  }
}
