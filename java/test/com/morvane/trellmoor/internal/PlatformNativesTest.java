package com.morvane.trellmoor.internal;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotSame;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicReference;
import java.util.function.Consumer;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;

class PlatformNativesTest {
  @AfterEach
  void clearScreens() {
    TestDesktop.setScreens(new long[0], new double[0]);
  }

  @Test
  void displayIdsAreDecimalTextThatComesBack() {
    TestDesktop.setScreens(new long[] {4294967295L, 1}, new double[] {2.0, 1.0});
    assertEquals("4294967295", ToolkitLibrary.getPrimaryDisplayId());
    assertEquals("4294967295", ToolkitLibrary.getDisplayIdForWindow(0));
    assertEquals("4294967295", ToolkitLibrary.getDisplayIdForWindowAndScale(0, 3.0));
    assertEquals(2.0, ToolkitLibrary.getScaleFactorForDisplay(ToolkitLibrary.getPrimaryDisplayId()));
    assertEquals(1.0, ToolkitLibrary.getScaleFactorForDisplay("1"));
    assertEquals(2.0, ToolkitLibrary.getScaleFactorForDisplay("no display"));

    TestDesktop.setScreens(new long[0], new double[0]);
    assertEquals("0", ToolkitLibrary.getPrimaryDisplayId());
    assertEquals(0.0, ToolkitLibrary.getScaleFactorForDisplay("0"));
  }

  @Test
  void theProcess() {
    assertEquals(ProcessHandle.current().pid(), ToolkitLibrary.getCurrentProcessId());
    assertEquals("", ToolkitLibrary.getApplicationGroups());
    assertFalse(ToolkitLibrary.isInAppleSandbox());
  }

  @Test
  void theAcceptedTextComesBackWholeOnAnotherThread() throws InterruptedException {
    CountDownLatch answered = new CountDownLatch(1);
    AtomicReference<Object> accepted = new AtomicReference<>();
    AtomicReference<Thread> thread = new AtomicReference<>();
    Consumer<Object> callback =
        text -> {
          accepted.set(text);
          thread.set(Thread.currentThread());
          answered.countDown();
        };
    ToolkitLibrary.showTextReplacementMenu(
        0, 1, 2, 3, 4, "te\uD83D\uDE00h", List.of("the\uD83D\uDE00", "\uD840\uDC00"), callback);
    assertTrue(TestDesktop.waitForMainQueue());
    assertArrayEquals(
        new String[] {"te\uD83D\uDE00h", "the\uD83D\uDE00", "\uD840\uDC00"},
        TestDesktop.shownCorrectionTexts());

    assertTrue(TestDesktop.acceptCorrection("fixed \uD83D\uDE00"));
    assertTrue(answered.await(30, TimeUnit.SECONDS));
    assertEquals("fixed \uD83D\uDE00", accepted.get());
    assertNotSame(Thread.currentThread(), thread.get());
    assertTrue(TestDesktop.waitForGlobalQueue());
  }

  @Test
  void endImeCompositionDiscardsTheMarkedTextLater() {
    long view = TestDesktop.newTextInputView("\u304B\uD83D\uDE00");
    assertEquals("\u304B\uD83D\uDE00", TestDesktop.markedText(view));
    ToolkitLibrary.endImeComposition(view);
    assertTrue(TestDesktop.waitForMainQueue());
    assertEquals("", TestDesktop.markedText(view));
    TestDesktop.releaseView(view);
  }

  @Test
  void accessibilityNativesAreBoundAndQuietForAViewInNoWindow() {
    long view = TestDesktop.newParentView();
    assertNull(ToolkitLibrary.getAccessibilityNode(view));
    assertNull(ToolkitLibrary.getAccessibilityNode(0));
    ToolkitLibrary.addAccessibilityNode(view, List.of(1, 2, 3), 42);
    ToolkitLibrary.activateAccessibilityNode(view);
    ToolkitLibrary.deactivateAccessibilityNode(view);
    ToolkitLibrary.removeAccessibilityNode(view);
    ToolkitLibrary.postAccessibilityAnnouncement(view, "Saved \uD83D\uDE00");
    assertTrue(TestDesktop.waitForMainQueue());
    TestDesktop.releaseView(view);
  }
}
