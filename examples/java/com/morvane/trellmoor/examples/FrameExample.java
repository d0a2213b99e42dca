package com.morvane.trellmoor.examples;

import com.morvane.trellmoor.internal.ToolkitLibrary;
import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.io.PrintWriter;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.util.zip.CRC32;

/**
 * The off-screen frame road of the library, end to end: a peer process (the engine's side,
 * {@code frame_peer}) creates a named shared-memory segment and paints frames into it one after
 * another; this program opens the segment with {@code openMemory}, copies each frame into an
 * {@code int[]} with {@code updatePixelInts}, checks its CRC-32 against the one the peer reports,
 * shows the frame in a native view with {@code updateSurface}, and prints a short report.
 *
 * <p>Usage: {@code FrameExample <frame_peer program> [width height frames]}. Exits with 0 when
 * every frame arrived intact and the segment's name is gone after {@code closeMemory}.
 */
public final class FrameExample {
  /** Frames that are not counted in the steady figures. */
  private static final int WARM_UP_FRAMES = 2;

  private FrameExample() {}

  public static void main(String[] args) throws Exception {
    if (args.length != 1 && args.length != 4) {
      System.err.println("usage: FrameExample <frame_peer program> [width height frames]");
      System.exit(2);
    }
    int width = args.length == 4 ? Integer.parseInt(args[1]) : 1920;
    int height = args.length == 4 ? Integer.parseInt(args[2]) : 1080;
    int frames = args.length == 4 ? Integer.parseInt(args[3]) : 8;
    String name = "/toolkit-frame-example-" + ProcessHandle.current().pid();

    Process peer =
        new ProcessBuilder(
                args[0],
                name,
                Integer.toString(width),
                Integer.toString(height),
                Integer.toString(frames))
            .redirectError(ProcessBuilder.Redirect.INHERIT)
            .start();
    boolean ok = false;
    try {
      ok = run(peer, name, width, height, frames);
    } finally {
      if (peer.isAlive()) {
        peer.destroyForcibly();
      }
    }
    System.exit(ok ? 0 : 1);
  }

  private static boolean run(Process peer, String name, int width, int height, int frames)
      throws IOException, InterruptedException {
    int size = width * height * 4;
    BufferedReader fromPeer =
        new BufferedReader(new InputStreamReader(peer.getInputStream(), StandardCharsets.US_ASCII));
    PrintWriter toPeer = new PrintWriter(peer.getOutputStream(), true, StandardCharsets.US_ASCII);
    int[] pixels = new int[width * height];
    ByteBuffer bytes = ByteBuffer.allocate(size).order(ByteOrder.LITTLE_ENDIAN);
    long memoryId = 0;
    long viewId = ToolkitLibrary.createNsView(0, 0, width, height);
    int intact = 0;
    // The first frames page-fault through fresh buffers (the view's two frame buffers, the
    // array) and run before the JIT: counted apart, so that the figures are the steady rate.
    int warmUp = Math.min(WARM_UP_FRAMES, frames - 1);
    long warmUpNanos = 0;
    long copyNanos = 0;
    long showNanos = 0;
    CRC32 all = new CRC32();
    for (int k = 0; k < frames; ++k) {
      String line = fromPeer.readLine();
      String[] fields = line == null ? new String[0] : line.split(" ");
      if (fields.length != 3 || !fields[0].equals("frame") || Integer.parseInt(fields[1]) != k) {
        throw new IOException("the peer did not deliver frame " + k + ": " + line);
      }
      long peerCrc = Long.parseLong(fields[2], 16);
      if (memoryId == 0) {
        // The segment exists once the peer has painted its first frame.
        memoryId = ToolkitLibrary.openMemory(name, size);
        if (memoryId == 0) {
          throw new IOException("openMemory(" + name + ") failed");
        }
      }

      long start = System.nanoTime();
      ToolkitLibrary.updatePixelInts(memoryId, 0, 0, width, height, width, pixels);
      long copied = System.nanoTime();
      ToolkitLibrary.updateSurface(viewId, width, height, memoryId, true, 1.0f);
      long shown = System.nanoTime();
      if (k < warmUp) {
        warmUpNanos += shown - start;
      } else {
        copyNanos += copied - start;
        showNanos += shown - copied;
      }

      // The int[] holds the segment's bytes in the machine's (little-endian) order.
      bytes.clear();
      bytes.asIntBuffer().put(pixels);
      CRC32 crc = new CRC32();
      crc.update(bytes.array());
      all.update(bytes.array());
      if (crc.getValue() == peerCrc) {
        ++intact;
      }
      toPeer.println(k + 1 < frames ? "next" : "done");
    }
    int peerStatus = peer.waitFor();
    ToolkitLibrary.deleteNsView(viewId);
    ToolkitLibrary.closeMemory(memoryId);
    // The last reference removed the name, so the segment cannot be opened again.
    long again = ToolkitLibrary.openMemory(name, size);
    boolean nameGone = again == 0;
    ToolkitLibrary.closeMemory(again);

    int timed = frames - warmUp;
    double gigabytes = (double) timed * size / 1e9;
    System.out.printf(
        "frame example: %d of %d frames of %dx%d from the peer process arrived intact "
            + "(CRC-32 of all frames %08x); after %d warm-up frames (%.2f ms a frame for "
            + "both calls), updatePixelInts %.2f GB/s (%.2f ms a frame), "
            + "updateSurface %.2f ms a frame; peer exit %d; after closeMemory the name is %s%n",
        intact,
        frames,
        width,
        height,
        all.getValue(),
        warmUp,
        warmUp > 0 ? warmUpNanos / 1e6 / warmUp : 0.0,
        gigabytes / (copyNanos / 1e9),
        copyNanos / 1e6 / timed,
        showNanos / 1e6 / timed,
        peerStatus,
        nameGone ? "gone" : "STILL THERE");
    return intact == frames && peerStatus == 0 && nameGone;
  }
}
