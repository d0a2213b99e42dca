package com.morvane.trellmoor.internal;

import static org.junit.jupiter.api.Assertions.assertEquals;

import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;

/** findNsViewByAxLink over the desktop's windows and accessibility trees, from a Java thread. */
class AxLinkSearchTest {
  private static final String LINK = "AXLink";
  private static final String TITLE = "Rapport \uD83D\uDCC4 \uD840\uDC00";

  @AfterEach
  void clearDesktop() {
    TestDesktop.closeAllWindows();
    TestDesktop.releaseAccessibilityElements();
  }

  private static long link(String title) {
    return TestDesktop.newAccessibilityElement(LINK, title);
  }

  private static long plain() {
    return TestDesktop.newAccessibilityElement(null, null);
  }

  @Test
  void nullTitleOrNoLinkGivesZero() {
    assertEquals(0, ToolkitLibrary.findNsViewByAxLink(TITLE));
    TestDesktop.openAccessibleWindow(new long[] {link("Rapport")}, true);
    assertEquals(0, ToolkitLibrary.findNsViewByAxLink(null));
    assertEquals(0, ToolkitLibrary.findNsViewByAxLink(TITLE));
    assertEquals(0, ToolkitLibrary.findNsViewByAxLink(""));
  }

  @Test
  void aTitleOutsideTheBasicPlaneIsFoundBelowElementsThatFail() {
    long raisingRole = link(TITLE);
    TestDesktop.makeAttributeRaise(raisingRole, "AXRole");
    long raisingTitle = link(TITLE);
    TestDesktop.makeAttributeRaise(raisingTitle, "AXTitle");
    long otherTitle = link(TITLE.toLowerCase() + "x");
    long wanted = link(TITLE);
    TestDesktop.setAccessibilityChildren(otherTitle, new long[] {wanted});
    long subview =
        TestDesktop.openAccessibleWindow(
            new long[] {raisingRole, raisingTitle, plain(), otherTitle}, true);
    assertEquals(subview, ToolkitLibrary.findNsViewByAxLink(TITLE));
    assertEquals(2, TestDesktop.attributeReadCount(wanted)); // its role and title
  }

  @Test
  void theFirstMatchingWindowWithASubviewWins() {
    long shared = link(TITLE);
    TestDesktop.openAccessibleWindow(new long[] {plain()}, true);
    TestDesktop.openAccessibleWindow(new long[] {shared}, false);
    long second = TestDesktop.openAccessibleWindow(new long[] {plain(), shared}, true);
    TestDesktop.openAccessibleWindow(new long[] {link(TITLE)}, true);
    assertEquals(second, ToolkitLibrary.findNsViewByAxLink(TITLE));
    // Each window searched it again.
    assertEquals(4, TestDesktop.attributeReadCount(shared));
  }

  @Test
  void aCycleIsSearchedOnceAndEnds() {
    long a = plain();
    long b = plain();
    TestDesktop.setAccessibilityChildren(a, new long[] {b, a});
    TestDesktop.setAccessibilityChildren(b, new long[] {a, b});
    TestDesktop.openAccessibleWindow(new long[] {a, b}, true);
    assertEquals(0, ToolkitLibrary.findNsViewByAxLink(TITLE));
    assertEquals(2, TestDesktop.attributeReadCount(a)); // its role and children
    assertEquals(2, TestDesktop.attributeReadCount(b));
  }
}
