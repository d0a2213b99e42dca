package com.morvane.trellmoor.internal;

import java.util.List;

/**
 * The natives of libtoolkit.so, which this class loads when it is first used.
 *
 * <p>Every method runs on the calling thread and returns once the native call has returned;
 * view changes that must happen on the AppKit main thread are posted there and may not have run
 * yet. No method reports an error or throws an exception of its own: a failure gives a neutral
 * result (a 0 id, nothing happening for an id that is not registered, null, false or ""). An
 * exception raised by a JNI call inside a native (an array region outside the array, an
 * allocation failure) is left for the caller.
 *
 * <p>Handles are {@code long}s: a memory id names an open shared-memory segment (0 means nothing
 * was opened), a view id a native view made by {@link #createNsView}, a native view handle the
 * address of an {@code NSView} that the caller owns. Strings reach the library as JNI's modified
 * UTF-8.
 */
public final class ToolkitLibrary {
  static {
    System.loadLibrary("toolkit");
  }

  private ToolkitLibrary() {}

  // --- Shared memory -------------------------------------------------------------------------

  /**
   * Opens and maps the existing named POSIX shared-memory object {@code name} with {@code size}
   * bytes. Returns its memory id, or 0 when {@code name} is null or the object cannot be opened.
   */
  public static native long openMemory(String name, int size);

  /** Forgets {@code memoryId}; the segment is unmapped and its name removed once no copy reads it. */
  public static native void closeMemory(long memoryId);

  /**
   * Copies rows {@code y} to {@code y + height - 1} of a frame of 4-byte pixels, {@code width}
   * pixels each from column {@code x}, rows {@code stride} pixels apart, from the segment of
   * {@code memoryId} to the same indices of {@code pixels} (pixel c of row r is element {@code c +
   * r * stride}); each int receives a pixel's bytes in the machine's byte order. Nothing happens
   * for a memory id that is not open. The copy stops before the first row that would read past
   * the segment, and at the first row that the array refuses, leaving that exception pending; a
   * null array raises a NullPointerException.
   */
  public static native void updatePixelInts(
      long memoryId, int x, int y, int width, int height, int stride, int[] pixels);

  /** As {@link #updatePixelInts}, into a byte array: pixel c of row r is at byte 4 × (c + r × stride). */
  public static native void updatePixelBytes(
      long memoryId, int x, int y, int width, int height, int stride, byte[] pixels);

  // --- Native views and frames ---------------------------------------------------------------

  /** Makes a hidden, layer-backed native view with the frame given (points) and returns its id. */
  public static native long createNsView(int x, int y, int width, int height);

  public static native void deleteNsView(long viewId);

  /** Adds the view {@code viewId} as a subview of the native view {@code parentNsView}. */
  public static native void showNsView(long parentNsView, long viewId);

  public static native void hideNsView(long viewId);

  public static native void setNsViewBounds(long viewId, int x, int y, int width, int height);

  /**
   * Shows the remote Core Animation context {@code contextId} (its 32 bits read as unsigned) in
   * the view; {@code scale} is not used.
   */
  public static native void setNsViewLayer(
      long viewId, int contextId, boolean showBorder, float scale);

  /**
   * Makes the IOSurface named by the Mach send right {@code machPort} (its low 32 bits) the
   * contents of the view's layer, releasing the right once the surface is found.
   */
  public static native void setNsViewSurface(
      long viewId, long machPort, boolean showBorder, float scale);

  /**
   * Shows the frame of {@code width} × {@code height} pixels (blue, green, red, ignored; rows
   * {@code width} pixels apart) at the start of the segment of {@code memoryId} in the view.
   */
  public static native void updateSurface(
      long viewId, int width, int height, long memoryId, boolean showBorder, float scale);

  // --- IOSurface port services ---------------------------------------------------------------

  /** Starts the Mach bootstrap service {@code name} that receives IOSurface port rights. */
  public static native void createIoSurfaceService(String name);

  public static native void deleteIoSurfaceService(String name);

  // --- Displays and windows ------------------------------------------------------------------

  /** The primary display's id as decimal text. */
  public static native String getPrimaryDisplayId();

  /** The id, as decimal text, of the display that shows the window of the native view. */
  public static native String getDisplayIdForWindow(long nsView);

  /** The same as {@link #getDisplayIdForWindow}; {@code scale} is not used. */
  public static native String getDisplayIdForWindowAndScale(long nsView, double scale);

  /** The backing scale factor of the display whose id text {@code displayId} is. */
  public static native double getScaleFactorForDisplay(String displayId);

  /**
   * The native view handle of the first subview of the content view of the application window
   * whose accessibility tree holds a link titled {@code title}; 0 when there is none.
   */
  public static native long findNsViewByAxLink(String title);

  // --- Accessibility -------------------------------------------------------------------------

  /**
   * The accessibility token of a view id or native view handle, one element (0 to 255) per byte,
   * or null when there is none.
   */
  public static native int[] getAccessibilityNode(long handle);

  /** Joins the remote accessibility element of {@code token} (one byte per element) to the view. */
  public static native void addAccessibilityNode(long nsView, List<Integer> token, int pid);

  public static native void removeAccessibilityNode(long nsView);

  public static native void activateAccessibilityNode(long nsView);

  public static native void deactivateAccessibilityNode(long nsView);

  public static native void postAccessibilityAnnouncement(long nsView, String text);

  // --- Text input ----------------------------------------------------------------------------

  /**
   * Shows the text-correction indicator for {@code primary} with {@code alternatives} over the
   * rectangle of the view; later, on another thread, calls {@code accept(Object)} of {@code
   * callback} once with the accepted text, or with "" when nothing was accepted.
   */
  public static native void showTextReplacementMenu(
      long nsView,
      int x,
      int y,
      int width,
      int height,
      String primary,
      List<String> alternatives,
      Object callback);

  /** Discards the marked text of the view's input context, later, on the main thread. */
  public static native void endImeComposition(long nsView);

  // --- Key events ----------------------------------------------------------------------------

  /**
   * Subscribes {@code listener} under {@code name} to the key events of listener key {@code key}:
   * its {@code onKeyboardEvent(int type, long modifierFlags, boolean isARepeat, int keyCode, String
   * characters, String charactersIgnoringModifiers, boolean inputMethodActive)} is called on a
   * worker thread of the key, in the order of the events.
   */
  public static native void addEventListener(Object listener, String name, long key);

  public static native void removeEventListener(String name, long key);

  // --- Process -------------------------------------------------------------------------------

  public static native long getCurrentProcessId();

  /** The process's application groups, one a line; "" when it has none. */
  public static native String getApplicationGroups();

  public static native boolean isInAppleSandbox();
}
