package com.morvane.trellmoor.internal;

import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.util.concurrent.atomic.AtomicInteger;

/**
 * A named shared-memory object made as a peer process would make it, with a name of this process
 * alone; closing removes the name if the library has not.
 */
final class TestSegment implements AutoCloseable {
  private static final AtomicInteger counter = new AtomicInteger();

  final byte[] name;
  final String nameText;
  final int size;

  private TestSegment(byte[] name, String nameText, byte[] contents) {
    this.name = name;
    this.nameText = nameText;
    this.size = contents.length;
    if (!TestDesktop.createSharedMemory(name, contents)) {
      throw new IllegalStateException("cannot create shared memory " + nameText);
    }
  }

  /** A fresh name of this process: "/toolkit-test-<pid>-<n><suffix>". */
  static String uniqueName(String suffix) {
    return "/toolkit-test-" + ProcessHandle.current().pid() + "-" + counter.incrementAndGet()
        + suffix;
  }

  static TestSegment withBytes(byte[] contents) {
    String text = uniqueName("");
    return new TestSegment(TestDesktop.name(text), text, contents);
  }

  /** A segment whose object name is exactly {@code name}'s bytes. */
  static TestSegment withRawName(byte[] name, String nameText, byte[] contents) {
    return new TestSegment(name, nameText, contents);
  }

  /** A segment of {@code count} pixels, pixel i holding the int {@code pixelValue(i)}. */
  static TestSegment withPixels(int count) {
    return withBytes(pixelBytes(count));
  }

  /** The value of pixel i of {@link #withPixels}: distinct for every i, never -1. */
  static int pixelValue(int i) {
    return 0x10000000 + i;
  }

  static byte[] pixelBytes(int count) {
    ByteBuffer buffer = ByteBuffer.allocate(4 * count).order(ByteOrder.nativeOrder());
    for (int i = 0; i < count; ++i) {
      buffer.putInt(pixelValue(i));
    }
    return buffer.array();
  }

  /** Cuts the object to {@code newSize} bytes under the library's mapping. */
  void shrink(int newSize) {
    if (!TestDesktop.shrinkSharedMemory(name, newSize)) {
      throw new IllegalStateException("cannot shrink shared memory " + nameText);
    }
  }

  boolean exists() {
    return TestDesktop.sharedMemoryExists(name);
  }

  @Override
  public void close() {
    TestDesktop.removeSharedMemory(name);
  }
}
