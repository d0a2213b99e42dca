package com.morvane.trellmoor.internal;

import java.nio.charset.StandardCharsets;

/**
 * The desktop around the library, for tests: what a peer process or the platform would do, and
 * ways to read what the library did. Backed by libtoolkit_test_desktop.so, which is not part of
 * the product.
 */
final class TestDesktop {
  static {
    System.loadLibrary("toolkit_test_desktop");
  }

  private TestDesktop() {}

  /** The bytes of an ASCII or UTF-8 object name, for the natives below. */
  static byte[] name(String name) {
    return name.getBytes(StandardCharsets.UTF_8);
  }

  /**
   * Creates the POSIX shared-memory object whose name is the bytes {@code name}, exactly as they
   * are, holding {@code contents}; false when it exists already or cannot be made.
   */
  static native boolean createSharedMemory(byte[] name, byte[] contents);

  /** Whether an object of that name exists. */
  static native boolean sharedMemoryExists(byte[] name);

  /** Removes the name, if it exists. */
  static native void removeSharedMemory(byte[] name);

  /**
   * Calls libtoolkit.so's JNI_OnLoad again, with this VM or with a null VM, and returns its
   * result; libtoolkit.so must be loaded.
   */
  static native int callToolkitLoadHook(boolean withVm);
}
