package com.morvane.trellmoor.internal;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicInteger;
import org.junit.jupiter.api.Test;

class IoSurfaceServiceNativesTest {
  private static final AtomicInteger counter = new AtomicInteger();

  /** The io_surface_peer program: the engine's side of the service, in a process of its own. */
  private static final String PEER = System.getProperty("toolkit.ioSurfacePeer");

  private static String uniqueServiceName() {
    return "com.morvane.toolkit-test." + ProcessHandle.current().pid() + "."
        + counter.incrementAndGet();
  }

  /** Runs the peer on `service` with `commands`; its exit status and its answers. */
  private static final class PeerRun {
    int status;
    List<String> answers = new ArrayList<>();
  }

  private static PeerRun runPeer(String service, String... commands)
      throws IOException, InterruptedException {
    List<String> command = new ArrayList<>();
    command.add(PEER);
    command.add(service);
    command.addAll(Arrays.asList(commands));
    Process peer =
        new ProcessBuilder(command)
            .redirectInput(ProcessBuilder.Redirect.from(new File("/dev/null")))
            .redirectError(ProcessBuilder.Redirect.INHERIT)
            .start();
    PeerRun run = new PeerRun();
    String output = new String(peer.getInputStream().readAllBytes(), StandardCharsets.US_ASCII);
    assertTrue(peer.waitFor(30, TimeUnit.SECONDS));
    run.status = peer.exitValue();
    if (!output.isEmpty()) {
      run.answers.addAll(Arrays.asList(output.split("\n")));
    }
    return run;
  }

  private static boolean reachable(String service) throws IOException, InterruptedException {
    return runPeer(service).status == 0;
  }

  @Test
  void aPeerProcessSendsASurfaceThatAViewThenShows() throws Exception {
    String service = uniqueServiceName();
    assertFalse(reachable(service));
    ToolkitLibrary.createIoSurfaceService(service);
    assertTrue(reachable(service));

    PeerRun run = runPeer(service, "surface 4 2 ff112233", "register 0");
    assertEquals(0, run.status);
    assertEquals("surface 0", run.answers.get(0));
    String[] answer = run.answers.get(1).split(" ");
    assertEquals("name", answer[0]);
    long port = Long.parseLong(answer[1]);

    long parent = TestDesktop.newParentView();
    long id = ToolkitLibrary.createNsView(0, 0, 4, 2);
    ToolkitLibrary.showNsView(parent, id);
    ToolkitLibrary.setNsViewSurface(id, port, false, 1.0f);
    assertTrue(TestDesktop.waitForMainQueue());
    long view = TestDesktop.subviews(parent)[0];
    int[] expected = new int[8];
    Arrays.fill(expected, 0xff112233);
    assertArrayEquals(expected, TestDesktop.shownIoSurfacePixels(view));
    ToolkitLibrary.deleteNsView(id);
    assertTrue(TestDesktop.waitForMainQueue());
    TestDesktop.releaseView(parent);

    ToolkitLibrary.deleteIoSurfaceService(service);
    assertFalse(reachable(service));
  }

  @Test
  void theServiceNameArrivesAsModifiedUtf8() {
    String prefix = uniqueServiceName() + ".";
    String service = prefix + "\uD83D\uDE00";
    ByteArrayOutputStream modified = new ByteArrayOutputStream();
    modified.writeBytes(prefix.getBytes(StandardCharsets.US_ASCII));
    modified.writeBytes(
        new byte[] {(byte) 0xED, (byte) 0xA0, (byte) 0xBD, (byte) 0xED, (byte) 0xB8, (byte) 0x80});

    ToolkitLibrary.createIoSurfaceService(service);
    assertTrue(TestDesktop.bootstrapServiceExists(modified.toByteArray()));
    assertFalse(TestDesktop.bootstrapServiceExists(service.getBytes(StandardCharsets.UTF_8)));
    ToolkitLibrary.deleteIoSurfaceService(service);
    assertFalse(TestDesktop.bootstrapServiceExists(modified.toByteArray()));
  }

  @Test
  void aNullNameStartsAndStopsNothing() throws Exception {
    String service = uniqueServiceName();
    ToolkitLibrary.createIoSurfaceService(service);
    ToolkitLibrary.createIoSurfaceService(null);
    ToolkitLibrary.deleteIoSurfaceService(null);
    assertTrue(reachable(service));
    ToolkitLibrary.deleteIoSurfaceService(service);
  }
}
