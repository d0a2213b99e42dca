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
   * Cuts the object to {@code size} bytes, as a writer that shrinks its segment would; false when
   * it cannot.
   */
  static native boolean shrinkSharedMemory(byte[] name, int size);

  /**
   * Calls libtoolkit.so's JNI_OnLoad again, with this VM or with a null VM, and returns its
   * result; libtoolkit.so must be loaded.
   */
  static native int callToolkitLoadHook(boolean withVm);

  // --- Views, layers and IOSurfaces of the platform ------------------------------------------

  /** A new plain 800 × 600 native view to be a parent, owned by the test until releaseView. */
  static native long newParentView();

  static native void releaseView(long view);

  /** Waits until every block posted to the main queue so far has run; false on a timeout. */
  static native boolean waitForMainQueue();

  /** The handles of the view's subviews, back to front. */
  static native long[] subviews(long view);

  /** The view's frame: x, y, width, height. */
  static native double[] frame(long view);

  /** The context id of the layer host in the view's layer, unsigned; -1 when it has none. */
  static native long layerHostContextId(long view);

  /** Whether the view's layer has the light-gray border of width 1. */
  static native boolean hasLightGrayBorder(long view);

  static native double contentsScale(long view);

  /**
   * The pixels of the image that the view's layer shows, one int a pixel in the machine's order,
   * rows after one another; null when it shows no image.
   */
  static native int[] shownImagePixels(long view);

  /** A send right, with one user reference, to a new IOSurface of width × height pixels. */
  static native long newIoSurfacePort(int width, int height);

  /** The id of the IOSurface that the send right names; -1 when it names none. */
  static native long ioSurfaceIdOfPort(long port);

  /** The id of the IOSurface that the view's layer shows; -1 when it shows none. */
  static native long shownIoSurfaceId(long view);

  /** The user references of the send right {@code port}; 0 when it names none. */
  static native int sendRightReferences(long port);

  /**
   * The pixels of the IOSurface that the view's layer shows, one int a pixel, rows after one
   * another; null when it shows none.
   */
  static native int[] shownIoSurfacePixels(long view);

  /** Whether a bootstrap service is published under the name that is exactly these bytes. */
  static native boolean bootstrapServiceExists(byte[] name);

  // --- Keyboard ------------------------------------------------------------------------------

  /**
   * The user presses a key: a key event with these fields (the texts as UTF-8 bytes, unused for
   * a modifier change, type 12) goes to the main queue, through every installed local monitor,
   * to the application. Returns at once.
   */
  static native void postKeyEvent(
      int type,
      long modifierFlags,
      int keyCode,
      byte[] characters,
      byte[] charactersIgnoringModifiers,
      boolean isARepeat);

  /** How many local event monitors the application has installed. */
  static native int installedEventMonitorCount();

  /** How often a modifier-change event has been asked for its texts or repeat flag. */
  static native long keyEventMisuses();

  // --- Screens, the correction indicator and text input ------------------------------------

  /**
   * Replaces the desktop's screens: screen i has display id {@code numbers[i]} (its low 32 bits)
   * and backing scale {@code scales[i]}; they stand side by side and the first is the main one.
   * An empty array leaves no screen.
   */
  static native void setScreens(long[] numbers, double[] scales);

  /** The user accepts {@code text} in the correction indicator that is up; false when none is. */
  static native boolean acceptCorrection(String text);

  /** Waits until every block posted to a global queue so far has run; false on a timeout. */
  static native boolean waitForGlobalQueue();

  /** The texts of the last correction indicator shown: the primary text, then the alternatives. */
  static native String[] shownCorrectionTexts();

  /** A new view that takes text input, composing {@code markedText}; released with releaseView. */
  static native long newTextInputView(String markedText);

  /** The marked text of a view of newTextInputView. */
  static native String markedText(long view);
}
