package com.morvane.trellmoor.internal;

/**
 * The drag pasteboard of the platform, for tests: what the user drags. Each add puts one more item
 * on it. Backed by libtoolkit_test_desktop.so.
 */
final class TestDragPasteboard {
  static {
    System.loadLibrary("toolkit_test_desktop");
  }

  static final String STRING = "public.utf8-plain-text";
  static final String HTML = "public.html";
  static final String URL = "public.url";
  static final String FILE_URL = "public.file-url";
  static final String CUSTOM_DATA = "org.chromium.web-custom-data";

  private TestDragPasteboard() {}

  /** Removes every item. */
  static native void clear();

  /** An item with {@code text}, its UTF-16 units as they are, under {@code type}. */
  static native void addString(String type, String text);

  /** An item with {@code bytes} under {@code type}. */
  static native void addData(String type, byte[] bytes);

  /** An item with an attributed string of {@code text} and no plain text. */
  static native void addAttributedString(String text);

  /**
   * An item with the file reference URL of the existing file at the absolute {@code path}, as the
   * desktop drags a file; false when there is no such file.
   */
  static native boolean addFileReference(String path);

  /** The text of the file reference URL of the existing file at {@code path}; null for none. */
  static native String fileReferenceText(String path);

  /** How many times the drag pasteboard's contents changed. */
  static native long changeCount();
}
