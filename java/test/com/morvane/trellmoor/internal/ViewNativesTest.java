package com.morvane.trellmoor.internal;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class ViewNativesTest {
  private long parent;

  @BeforeEach
  void makeParent() {
    parent = TestDesktop.newParentView();
  }

  @AfterEach
  void releaseParent() {
    assertTrue(TestDesktop.waitForMainQueue());
    TestDesktop.releaseView(parent);
  }

  /** A new view, shown in the parent: its handle, once the main thread has added it. */
  private long shownView(long viewId) {
    ToolkitLibrary.showNsView(parent, viewId);
    assertTrue(TestDesktop.waitForMainQueue());
    long[] subviews = TestDesktop.subviews(parent);
    assertEquals(1, subviews.length);
    return subviews[0];
  }

  @Test
  void viewsAreShownInTheirParentMovedHiddenAndDeleted() {
    long id = ToolkitLibrary.createNsView(10, 20, 300, 200);
    long other = ToolkitLibrary.createNsView(0, 0, 1, 1);
    assertTrue(id > 0);
    assertTrue(other > id, "ids grow");
    // The view is in no parent until it is shown, and the parent comes first.
    assertTrue(TestDesktop.waitForMainQueue());
    assertEquals(0, TestDesktop.subviews(parent).length);
    long view = shownView(id);
    assertArrayEquals(new double[] {10, 20, 300, 200}, TestDesktop.frame(view));

    ToolkitLibrary.setNsViewBounds(id, 1, 2, 30, 40);
    assertTrue(TestDesktop.waitForMainQueue());
    assertArrayEquals(new double[] {1, 2, 30, 40}, TestDesktop.frame(view));

    ToolkitLibrary.hideNsView(id);
    assertTrue(TestDesktop.waitForMainQueue());
    assertEquals(0, TestDesktop.subviews(parent).length);

    shownView(id);
    ToolkitLibrary.deleteNsView(id);
    assertTrue(TestDesktop.waitForMainQueue());
    assertEquals(0, TestDesktop.subviews(parent).length);
    // The id is forgotten: showing it again does nothing.
    ToolkitLibrary.showNsView(parent, id);
    assertTrue(TestDesktop.waitForMainQueue());
    assertEquals(0, TestDesktop.subviews(parent).length);
    ToolkitLibrary.deleteNsView(other);
  }

  @Test
  void setNsViewLayerPassesContextIdMinusOneAsTwoToThe32MinusOne() {
    long id = ToolkitLibrary.createNsView(0, 0, 64, 32);
    long view = shownView(id);
    ToolkitLibrary.setNsViewLayer(id, -1, true, 2.0f);
    assertTrue(TestDesktop.waitForMainQueue());
    assertEquals(0xFFFFFFFFL, TestDesktop.layerHostContextId(view));
    assertTrue(TestDesktop.hasLightGrayBorder(view));
    ToolkitLibrary.deleteNsView(id);
  }

  @Test
  void updateSurfaceShowsTheSegmentsFrame() {
    final int width = 16;
    final int height = 8;
    try (TestSegment segment = TestSegment.withPixels(width * height)) {
      long memoryId = ToolkitLibrary.openMemory(segment.nameText, segment.size);
      long id = ToolkitLibrary.createNsView(0, 0, width, height);
      long view = shownView(id);
      assertNull(TestDesktop.shownImagePixels(view));

      ToolkitLibrary.updateSurface(id, width, height, memoryId, false, 2.0f);
      int[] expected = new int[width * height];
      for (int i = 0; i < expected.length; ++i) {
        expected[i] = TestSegment.pixelValue(i);
      }
      assertArrayEquals(expected, TestDesktop.shownImagePixels(view));
      assertEquals(2.0, TestDesktop.contentsScale(view));
      ToolkitLibrary.deleteNsView(id);
      ToolkitLibrary.closeMemory(memoryId);
    }
  }

  @Test
  void setNsViewSurfaceShowsTheSurfaceAndUsesUpTheRight() {
    long port = TestDesktop.newIoSurfacePort(4, 2);
    long surface = TestDesktop.ioSurfaceIdOfPort(port);
    assertNotEquals(-1, surface);
    assertEquals(1, TestDesktop.sendRightReferences(port));
    long id = ToolkitLibrary.createNsView(0, 0, 4, 2);
    long view = shownView(id);

    ToolkitLibrary.setNsViewSurface(id, port, true, 1.5f);
    assertTrue(TestDesktop.waitForMainQueue());
    assertEquals(surface, TestDesktop.shownIoSurfaceId(view));
    assertEquals(1.5, TestDesktop.contentsScale(view));
    assertTrue(TestDesktop.hasLightGrayBorder(view));
    assertEquals(0, TestDesktop.sendRightReferences(port));
    ToolkitLibrary.deleteNsView(id);
  }
}
