package com.morvane.trellmoor.internal;

/**
 * The natives of libtoolkit.so that read the drag pasteboard. Each runs on the calling thread and
 * gives a neutral result (null or an empty array) when the pasteboard has nothing of its kind.
 */
public final class MacPasteboard {
  static {
    System.loadLibrary("toolkit");
  }

  private MacPasteboard() {}

  /** The drag's URL as absolute text, a file URL in its path form; null when there is none. */
  public static native String readUrl();

  /** The XML property-list bytes of [url, ""]; an empty array when serialisation fails. */
  public static native byte[] serializeUrl(String url);

  /** The drag's HTML text; null when there is none. */
  public static native String readHtml();

  /** The bytes of the drag's "org.chromium.web-custom-data" entry; empty when there is none. */
  public static native byte[] readCustomData();

  /** The drag's first plain or attributed text as plain text; null when there is none. */
  public static native String readText();
}
