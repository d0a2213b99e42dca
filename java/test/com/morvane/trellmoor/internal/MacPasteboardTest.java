package com.morvane.trellmoor.internal;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

class MacPasteboardTest {
  private static final String GRINNING = "\uD83D\uDE00";
  private static final String HEADER =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          + "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\""
          + " \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
          + "<plist version=\"1.0\">\n";

  @TempDir Path dir;

  private long changes;

  @BeforeEach
  void clear() {
    TestDragPasteboard.clear();
    changes = TestDragPasteboard.changeCount();
  }

  @AfterEach
  void leaveNothingBehind() {
    TestDragPasteboard.clear();
  }

  /** The natives read; they never write. */
  private void assertUnchanged() {
    assertEquals(changes, TestDragPasteboard.changeCount());
  }

  private void refill(Runnable fill) {
    TestDragPasteboard.clear();
    fill.run();
    changes = TestDragPasteboard.changeCount();
  }

  @Test
  void nothingOnThePasteboardGivesNullsAndAnEmptyArray() {
    assertNull(MacPasteboard.readUrl());
    assertNull(MacPasteboard.readHtml());
    assertNull(MacPasteboard.readText());
    assertArrayEquals(new byte[0], MacPasteboard.readCustomData());
    assertUnchanged();
  }

  @Test
  void otherKindsAreNotReadAsTheOneAskedFor() {
    TestDragPasteboard.addString(TestDragPasteboard.HTML, "<b>html</b>");
    changes = TestDragPasteboard.changeCount();
    assertNull(MacPasteboard.readUrl());
    assertNull(MacPasteboard.readText());
    assertArrayEquals(new byte[0], MacPasteboard.readCustomData());
    assertEquals("<b>html</b>", MacPasteboard.readHtml());
    assertUnchanged();
  }

  @Test
  void aFileUrlComesInItsPathFormOtherUrlsAsTheirText() throws Exception {
    Path file = Files.createFile(dir.resolve("dragged file"));
    String pathText = "file://" + file.toString().replace(" ", "%20");
    Path gone = Files.createFile(dir.resolve("gone"));
    String goneReference = TestDragPasteboard.fileReferenceText(gone.toString());
    assertNotNull(goneReference);
    Files.delete(gone);

    record Case(String name, Runnable fill, String url) {}
    List<Case> cases = List.of(
        new Case("web URL",
            () -> TestDragPasteboard.addString(TestDragPasteboard.URL,
                "https://example.com/a?b=1&c=" + GRINNING),
            "https://example.com/a?b=1&c=" + GRINNING),
        new Case("file reference",
            () -> assertTrue(TestDragPasteboard.addFileReference(file.toString())), pathText),
        new Case("file path URL",
            () -> TestDragPasteboard.addString(TestDragPasteboard.FILE_URL, pathText), pathText),
        // With no path form to give, the URL stays as it came.
        new Case("reference to a file that is gone",
            () -> TestDragPasteboard.addString(TestDragPasteboard.FILE_URL, goneReference),
            goneReference),
        new Case("text that is no URL",
            () -> TestDragPasteboard.addString(TestDragPasteboard.URL, "no scheme"), null));
    for (Case c : cases) {
      refill(c.fill);
      assertEquals(c.url, MacPasteboard.readUrl(), c.name);
      assertUnchanged();
    }
  }

  @Test
  void textIsTheFirstStringOrAttributedString() {
    record Case(String name, Runnable fill, String text) {}
    List<Case> cases = List.of(
        new Case("only an attributed string",
            () -> TestDragPasteboard.addAttributedString("rich " + GRINNING),
            "rich " + GRINNING),
        new Case("a string before an attributed string",
            () -> {
              TestDragPasteboard.addString(TestDragPasteboard.STRING, "plain");
              TestDragPasteboard.addAttributedString("rich");
            },
            "plain"),
        new Case("an attributed string before a string",
            () -> {
              TestDragPasteboard.addAttributedString("rich");
              TestDragPasteboard.addString(TestDragPasteboard.STRING, "plain");
            },
            "rich"),
        new Case("an item of another kind first",
            () -> {
              TestDragPasteboard.addString(TestDragPasteboard.HTML, "<i>html</i>");
              TestDragPasteboard.addString(TestDragPasteboard.STRING, GRINNING);
            },
            GRINNING),
        new Case("the empty string", () -> TestDragPasteboard.addString(
            TestDragPasteboard.STRING, ""), ""));
    for (Case c : cases) {
      refill(c.fill);
      assertEquals(c.text, MacPasteboard.readText(), c.name);
      assertUnchanged();
    }
  }

  @Test
  void textOutsideTheBasicPlaneIsReadUnchanged() {
    String text = "a" + GRINNING + "\uD800\uDF48 \u00E9";
    TestDragPasteboard.addString(TestDragPasteboard.HTML, "<p>" + text + "</p>");
    TestDragPasteboard.addString(TestDragPasteboard.STRING, text);
    changes = TestDragPasteboard.changeCount();
    assertEquals("<p>" + text + "</p>", MacPasteboard.readHtml());
    assertEquals(text, MacPasteboard.readText());
    assertUnchanged();
  }

  @Test
  void customDataComesBackByteForByte() {
    byte[] every = new byte[512];
    for (int i = 0; i < every.length; i++) {
      every[i] = (byte) i;
    }
    for (byte[] bytes : List.of(every, new byte[] {0}, new byte[0])) {
      refill(() -> TestDragPasteboard.addData(TestDragPasteboard.CUSTOM_DATA, bytes));
      assertArrayEquals(bytes, MacPasteboard.readCustomData());
      assertUnchanged();
    }
  }

  @Test
  void aUrlSerialisesAsThePlatformsXmlPropertyList() {
    record Case(String url, String escaped) {}
    List<Case> cases = List.of(
        new Case("https://example.com/", "https://example.com/"),
        new Case("", ""),
        new Case("https://a/?b=1&c=<2>", "https://a/?b=1&amp;c=&lt;2&gt;"),
        new Case("https://a/" + GRINNING, "https://a/" + GRINNING));
    for (Case c : cases) {
      String expected = HEADER + "<array>\n\t<string>" + c.escaped
          + "</string>\n\t<string></string>\n</array>\n</plist>\n";
      assertEquals(expected,
          new String(MacPasteboard.serializeUrl(c.url), StandardCharsets.UTF_8), c.url);
    }
  }

  @Test
  void aNullUrlSerialisesToAnEmptyArray() {
    assertArrayEquals(new byte[0], MacPasteboard.serializeUrl(null));
  }
}
