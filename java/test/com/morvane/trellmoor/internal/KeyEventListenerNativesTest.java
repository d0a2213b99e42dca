package com.morvane.trellmoor.internal;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNotSame;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.lang.ref.WeakReference;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.concurrent.atomic.AtomicLong;
import java.util.function.BooleanSupplier;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/** Java objects subscribed to key events, which the desktop's key presses reach. */
class KeyEventListenerNativesTest {
  private static final long TIMEOUT_MS = 20_000;
  private static final int KEY_DOWN = 10;
  private static final int KEY_UP = 11;
  private static final int FLAGS_CHANGED = 12;
  private static final long SHIFT = 1L << 17;

  // Each test uses keys of its own.
  private static final AtomicLong nextKey = new AtomicLong(7000);

  /** One onKeyboardEvent call as the listener object saw it. */
  record Call(
      Object target,
      int type,
      long modifierFlags,
      boolean isARepeat,
      int keyCode,
      String characters,
      String charactersIgnoringModifiers,
      boolean inputMethodActive,
      Thread thread) {}

  /** Every call of every recorder of a test, in the order they began. */
  private final List<Call> journal = new ArrayList<>();
  // Subscriptions to undo after a failed test, so that its workers end.
  private final List<Object[]> subscribed = new ArrayList<>();

  /** A listener object of no particular class: only its method counts. */
  class Recorder {
    final String label;

    Recorder(String label) {
      this.label = label;
    }

    public void onKeyboardEvent(
        int type,
        long modifierFlags,
        boolean isARepeat,
        int keyCode,
        String characters,
        String charactersIgnoringModifiers,
        boolean inputMethodActive) {
      synchronized (journal) {
        journal.add(
            new Call(
                this,
                type,
                modifierFlags,
                isARepeat,
                keyCode,
                characters,
                charactersIgnoringModifiers,
                inputMethodActive,
                Thread.currentThread()));
        journal.notifyAll();
      }
      after();
    }

    /** What a recorder does once its call is recorded. */
    void after() {}

    @Override
    public String toString() {
      return label;
    }
  }

  @BeforeEach
  void quietDesktop() {
    assertTrue(TestDesktop.waitForMainQueue());
  }

  @AfterEach
  void unsubscribeLeftovers() {
    for (Object[] subscription : subscribed) {
      ToolkitLibrary.removeEventListener((String) subscription[0], (Long) subscription[1]);
    }
    assertTrue(TestDesktop.waitForMainQueue());
  }

  private void add(Object listener, String name, long key) {
    ToolkitLibrary.addEventListener(listener, name, key);
    subscribed.add(new Object[] {name, key});
  }

  private void remove(String name, long key) {
    ToolkitLibrary.removeEventListener(name, key);
    for (int i = 0; i < subscribed.size(); ++i) {
      Object[] subscription = subscribed.get(i);
      if (subscription[0].equals(name) && subscription[1].equals(key)) {
        subscribed.remove(i);
        break;
      }
    }
  }

  private static void press(int type, long flags, int keyCode, String chars, String ignoring, boolean repeat) {
    TestDesktop.postKeyEvent(type, flags, keyCode, TestDesktop.name(chars), TestDesktop.name(ignoring), repeat);
  }

  private static void pressLetter(String letter) {
    press(KEY_DOWN, 0, 0, letter, letter, false);
  }

  private static void waitFor(BooleanSupplier condition, String what) {
    long deadline = System.nanoTime() + TimeUnit.MILLISECONDS.toNanos(TIMEOUT_MS);
    while (!condition.getAsBoolean()) {
      assertTrue(System.nanoTime() < deadline, "timed out waiting for " + what);
      Thread.onSpinWait();
      Thread.yield();
    }
  }

  /** Waits until the journal holds `count` calls, and returns them. */
  private List<Call> awaitCalls(int count) throws InterruptedException {
    long deadline = System.currentTimeMillis() + TIMEOUT_MS;
    synchronized (journal) {
      while (journal.size() < count) {
        long left = deadline - System.currentTimeMillis();
        assertTrue(left > 0, "timed out with " + journal + ", waiting for " + count + " calls");
        journal.wait(left);
      }
      return new ArrayList<>(journal);
    }
  }

  private List<Call> callsSoFar() {
    synchronized (journal) {
      return new ArrayList<>(journal);
    }
  }

  /** The object is gone: no global reference holds it any longer. */
  private static void assertCollected(WeakReference<?> reference) {
    waitFor(
        () -> {
          System.gc();
          return reference.get() == null;
        },
        "the listener object to be collected");
  }

  private static void assertWorkerEnds(Thread worker) throws InterruptedException {
    worker.join(TIMEOUT_MS);
    assertFalse(worker.isAlive(), "the worker ended");
  }

  @Test
  void everyFieldOfTheEventArrivesAsTheDesktopGaveIt() throws InterruptedException {
    long key = nextKey.incrementAndGet();
    long misuses = TestDesktop.keyEventMisuses();
    Recorder recorder = new Recorder("r");
    add(recorder, "r", key);
    record Row(String what, int type, long flags, int keyCode, String chars, String ignoring,
        boolean repeat, String expectChars, String expectIgnoring, boolean expectRepeat) {}
    Row[] rows = {
      new Row("shift pressed", FLAGS_CHANGED, SHIFT | 0x102, 56, "x", "x", true, "", "", false),
      new Row("outside the basic plane", KEY_DOWN, 0, 0, "\uD83D\uDE00", "\uD83D\uDE00", false,
          "\uD83D\uDE00", "\uD83D\uDE00", false),
      new Row("no characters", KEY_DOWN, 0, 122, "", "", false, "", "", false),
      new Row("every flag bit", KEY_UP, -1L, 65535, "a", "A", true, "a", "A", true),
      new Row("high bit and a low one", KEY_DOWN, 0x8000000000000001L, 200, "\u00e9", "e", true,
          "\u00e9", "e", true),
      new Row("key up, no repeat", KEY_UP, SHIFT, 128, "B", "b", false, "B", "b", false),
    };
    for (Row row : rows) {
      press(row.type, row.flags, row.keyCode, row.chars, row.ignoring, row.repeat);
    }
    List<Call> calls = awaitCalls(rows.length);
    for (int i = 0; i < rows.length; ++i) {
      Row row = rows[i];
      Call call = calls.get(i);
      assertEquals(row.type, call.type(), row.what);
      assertEquals(row.flags, call.modifierFlags(), row.what);
      assertEquals(row.keyCode, call.keyCode(), row.what);
      assertNotNull(call.characters(), row.what);
      assertNotNull(call.charactersIgnoringModifiers(), row.what);
      assertEquals(row.expectChars, call.characters(), row.what);
      assertEquals(row.expectIgnoring, call.charactersIgnoringModifiers(), row.what);
      assertEquals(row.expectRepeat, call.isARepeat(), row.what);
      assertFalse(call.inputMethodActive(), row.what);
    }
    // The surrogate pair is the same two code units, not a replacement.
    assertEquals(2, calls.get(1).characters().length());
    String pair = calls.get(1).characters();
    assertTrue(Character.isSurrogatePair(pair.charAt(0), pair.charAt(1)));
    // The modifier change was never asked for texts or a repeat flag.
    assertEquals(misuses, TestDesktop.keyEventMisuses());
    remove("r", key);
  }

  @Test
  void twoObjectsUnderOneKeyAreCalledOneAfterTheOtherOnOneWorker() throws InterruptedException {
    long key = nextKey.incrementAndGet();
    AtomicInteger inside = new AtomicInteger();
    AtomicBoolean overlapped = new AtomicBoolean();
    class Slow extends Recorder {
      Slow(String label) {
        super(label);
      }

      @Override
      public void onKeyboardEvent(int type, long flags, boolean repeat, int keyCode, String c, String i, boolean ime) {
        if (inside.incrementAndGet() != 1) {
          overlapped.set(true);
        }
        super.onKeyboardEvent(type, flags, repeat, keyCode, c, i, ime);
        Thread.yield();
        inside.decrementAndGet();
      }
    }
    Recorder first = new Slow("first");
    Recorder second = new Slow("second");
    int monitorsBefore = TestDesktop.installedEventMonitorCount();
    add(first, "a", key);
    add(second, "b", key);
    // The second subscription joined the key's listener: no other monitor.
    assertEquals(monitorsBefore + 1, TestDesktop.installedEventMonitorCount());
    for (String letter : new String[] {"x", "y", "z"}) {
      pressLetter(letter);
    }
    List<Call> calls = awaitCalls(6);
    Thread worker = calls.get(0).thread();
    String[] letters = {"x", "x", "y", "y", "z", "z"};
    for (int i = 0; i < calls.size(); ++i) {
      assertSame(i % 2 == 0 ? first : second, calls.get(i).target(), "call " + i);
      assertEquals(letters[i], calls.get(i).characters());
      assertSame(worker, calls.get(i).thread());
    }
    assertFalse(overlapped.get(), "a call began before the one before had returned");
    assertNotSame(Thread.currentThread(), worker);
    assertFalse(worker.isDaemon(), "the worker is an ordinary thread");
    remove("a", key);
    assertTrue(worker.isAlive(), "one subscription is left");
    remove("b", key);
    assertWorkerEnds(worker);
    assertTrue(TestDesktop.waitForMainQueue());
    assertEquals(monitorsBefore, TestDesktop.installedEventMonitorCount());
  }

  @Test
  void oneObjectSubscribedTwiceIsCalledTwicePerEvent() throws InterruptedException {
    String[][] nameRows = {{"same", "same"}, {"one", "other"}};
    for (String[] names : nameRows) {
      long key = nextKey.incrementAndGet();
      synchronized (journal) {
        journal.clear();
      }
      Recorder recorder = new Recorder("twice");
      add(recorder, names[0], key);
      add(recorder, names[1], key);
      pressLetter("q");
      pressLetter("w");
      List<Call> calls = awaitCalls(4);
      assertEquals(List.of("q", "q", "w", "w"), calls.stream().map(Call::characters).toList(), names[1]);
      remove(names[0], key);
      pressLetter("e");
      assertEquals("e", awaitCalls(5).get(4).characters());
      remove(names[1], key);
      assertWorkerEnds(calls.get(0).thread());
    }
  }

  @Test
  void twoKeysHaveTwoWorkersAndEveryEventReachesBoth() throws InterruptedException {
    long one = nextKey.incrementAndGet();
    long two = nextKey.incrementAndGet();
    Recorder first = new Recorder("one");
    Recorder second = new Recorder("two");
    int monitorsBefore = TestDesktop.installedEventMonitorCount();
    add(first, "n", one);
    add(second, "n", two);
    assertEquals(monitorsBefore + 2, TestDesktop.installedEventMonitorCount());
    pressLetter("k");
    pressLetter("l");
    List<Call> calls = awaitCalls(4);
    List<Call> ofFirst = calls.stream().filter(c -> c.target() == first).toList();
    List<Call> ofSecond = calls.stream().filter(c -> c.target() == second).toList();
    assertEquals(List.of("k", "l"), ofFirst.stream().map(Call::characters).toList());
    assertEquals(List.of("k", "l"), ofSecond.stream().map(Call::characters).toList());
    assertNotSame(ofFirst.get(0).thread(), ofSecond.get(0).thread());
    remove("n", one);
    remove("n", two);
    assertWorkerEnds(ofFirst.get(0).thread());
    assertWorkerEnds(ofSecond.get(0).thread());
  }

  /** onKeyboardEvent with a signature one parameter short. */
  public static final class WrongSignature {
    final AtomicInteger calls = new AtomicInteger();

    public void onKeyboardEvent(int type, long flags, boolean repeat, int keyCode, String c, String i) {
      calls.incrementAndGet();
    }
  }

  @Test
  void anObjectWithoutTheMethodIsSkippedAndTheOthersAreCalled() throws InterruptedException {
    long key = nextKey.incrementAndGet();
    WrongSignature wrong = new WrongSignature();
    Recorder recorder = new Recorder("after");
    add(new Object(), "plain", key);
    add(wrong, "wrong", key);
    add(null, "null", key);
    add(recorder, "right", key);
    for (int i = 0; i < 3; ++i) {
      pressLetter("s");
    }
    assertEquals(3, awaitCalls(3).size());
    assertEquals(0, wrong.calls.get());
    for (String name : new String[] {"plain", "wrong", "null", "right"}) {
      remove(name, key);
    }
  }

  @Test
  void aCallThatThrowsDoesNotStopTheOthersOrTheNextEvent() throws InterruptedException {
    long key = nextKey.incrementAndGet();
    Recorder thrower =
        new Recorder("thrower") {
          @Override
          void after() {
            throw new IllegalStateException("thrown by a listener on purpose");
          }
        };
    Recorder next = new Recorder("next");
    add(thrower, "t", key);
    add(next, "n", key);
    pressLetter("1");
    pressLetter("2");
    List<Call> calls = awaitCalls(4);
    assertEquals(List.of(thrower, next, thrower, next), calls.stream().map(Call::target).toList());
    remove("t", key);
    remove("n", key);
    assertWorkerEnds(calls.get(0).thread());
  }

  @Test
  void aCallThatRemovesItsOwnSubscriptionCompletesAndGetsNoMore() throws InterruptedException {
    // With another subscription left on the key, and as the key's last one.
    for (boolean last : new boolean[] {false, true}) {
      long key = nextKey.incrementAndGet();
      synchronized (journal) {
        journal.clear();
      }
      AtomicBoolean returned = new AtomicBoolean();
      Recorder leaving =
          new Recorder("leaving") {
            @Override
            void after() {
              ToolkitLibrary.removeEventListener("leaving", key);
              returned.set(true);
            }
          };
      WeakReference<Recorder> gone = new WeakReference<>(leaving);
      ToolkitLibrary.addEventListener(leaving, "leaving", key);
      leaving = null;
      Recorder staying = new Recorder("staying");
      if (!last) {
        add(staying, "staying", key);
      }
      pressLetter("a");
      pressLetter("b");
      List<Call> calls = awaitCalls(last ? 1 : 3);
      Thread worker = calls.get(0).thread();
      assertEquals("leaving", calls.get(0).target().toString());
      calls = null;
      if (last) {
        assertWorkerEnds(worker);
        assertEquals(1, callsSoFar().size(), "no later call");
      } else {
        assertEquals(List.of("a", "a", "b"), callsSoFar().stream().map(Call::characters).toList());
        assertSame(staying, callsSoFar().get(2).target());
        remove("staying", key);
        assertWorkerEnds(worker);
      }
      assertTrue(returned.get(), "the removing call returned");
      synchronized (journal) {
        journal.clear();
      }
      assertCollected(gone);
    }
  }

  @Test
  void onceRemoveHasReturnedNoNewCallBegins() throws InterruptedException {
    long key = nextKey.incrementAndGet();
    CountDownLatch inFirstCall = new CountDownLatch(1);
    CountDownLatch release = new CountDownLatch(1);
    AtomicBoolean removed = new AtomicBoolean();
    AtomicInteger lateCalls = new AtomicInteger();
    AtomicBoolean firstCompleted = new AtomicBoolean();
    Recorder blocking =
        new Recorder("blocking") {
          @Override
          public void onKeyboardEvent(int type, long flags, boolean repeat, int keyCode, String c, String i, boolean ime) {
            if (removed.get()) {
              lateCalls.incrementAndGet();
            }
            inFirstCall.countDown();
            try {
              assertTrue(release.await(TIMEOUT_MS, TimeUnit.MILLISECONDS));
            } catch (InterruptedException e) {
              throw new AssertionError(e);
            }
            firstCompleted.set(true);
          }
        };
    Recorder witness = new Recorder("witness");
    add(blocking, "blocking", key);
    add(witness, "witness", key);
    pressLetter("a");
    pressLetter("b");
    assertTrue(inFirstCall.await(TIMEOUT_MS, TimeUnit.MILLISECONDS));
    remove("blocking", key);
    removed.set(true);
    release.countDown();
    pressLetter("c");
    List<Call> calls = awaitCalls(3);
    assertEquals(List.of("a", "b", "c"), calls.stream().map(Call::characters).toList());
    assertTrue(firstCompleted.get(), "the running call completed");
    assertEquals(0, lateCalls.get());
    remove("witness", key);
    assertWorkerEnds(calls.get(0).thread());
  }

  /**
   * Four objects, each under "same" and under a name of its own; weak references to them. Made
   * here so that no local variable of the test keeps them.
   */
  private List<WeakReference<Object>> subscribeFourTwice(long key) {
    List<WeakReference<Object>> references = new ArrayList<>();
    for (int i = 0; i < 4; ++i) {
      Object listener = new Recorder("r" + i);
      references.add(new WeakReference<>(listener));
      ToolkitLibrary.addEventListener(listener, "same", key);
      ToolkitLibrary.addEventListener(listener, "other" + i, key);
    }
    return references;
  }

  @Test
  void everyGlobalReferenceIsDeletedOnceTheSubscriptionIsGone() throws InterruptedException {
    long key = nextKey.incrementAndGet();
    List<WeakReference<Object>> references = subscribeFourTwice(key);
    pressLetter("g");
    List<Call> calls = awaitCalls(8);
    Thread worker = calls.get(0).thread();
    calls = null;
    for (int i = 0; i < 4; ++i) {
      ToolkitLibrary.removeEventListener("same", key);
      ToolkitLibrary.removeEventListener("other" + i, key);
    }
    // Names that were never added, and a key that has no listener.
    ToolkitLibrary.removeEventListener("same", key);
    ToolkitLibrary.removeEventListener("never", nextKey.incrementAndGet());
    synchronized (journal) {
      journal.clear();
    }
    assertWorkerEnds(worker);
    for (WeakReference<Object> reference : references) {
      assertCollected(reference);
    }
  }

  @Test
  void manyThreadsAddAndRemoveWhileTheDesktopStreamsEvents() throws Exception {
    final int keys = 3;
    final int threads = 6;
    final int cycles = 60;
    final int events = 600;
    long firstKey = nextKey.getAndAdd(keys) + 1;
    List<WeakReference<Object>> references = new ArrayList<>();
    AtomicInteger outOfOrder = new AtomicInteger();

    /** Checks that the sequence numbers it sees only grow. */
    class Ordered {
      final long key;
      int last = -1;
      int seen;

      Ordered(long key) {
        this.key = key;
      }

      public void onKeyboardEvent(int type, long flags, boolean repeat, int keyCode, String c, String i, boolean ime) {
        int sequence = Integer.parseInt(c);
        if (sequence <= last) {
          outOfOrder.incrementAndGet();
        }
        last = sequence;
        synchronized (this) {
          ++seen;
          notifyAll();
        }
      }
    }

    Ordered[] steady = new Ordered[keys];
    for (int k = 0; k < keys; ++k) {
      steady[k] = new Ordered(firstKey + k);
      references.add(new WeakReference<>(steady[k]));
      add(steady[k], "steady", firstKey + k);
    }
    Thread desktop =
        new Thread(
            () -> {
              for (int i = 0; i < events; ++i) {
                String sequence = Integer.toString(i);
                press(KEY_DOWN, 0, i & 0xFFFF, sequence, sequence, false);
              }
            });
    List<Thread> churners = new ArrayList<>();
    List<List<WeakReference<Object>>> made = new ArrayList<>();
    for (int t = 0; t < threads; ++t) {
      final int index = t;
      List<WeakReference<Object>> mine = new ArrayList<>();
      made.add(mine);
      churners.add(
          new Thread(
              () -> {
                for (int c = 0; c < cycles; ++c) {
                  long key = firstKey + (index + c) % keys;
                  String name = "churn-" + index + "-" + c;
                  Ordered listener = new Ordered(key);
                  mine.add(new WeakReference<>(listener));
                  ToolkitLibrary.addEventListener(listener, name, key);
                  Thread.yield();
                  ToolkitLibrary.removeEventListener(name, key);
                }
              }));
    }
    desktop.start();
    churners.forEach(Thread::start);
    desktop.join(TIMEOUT_MS);
    for (Thread churner : churners) {
      churner.join(TIMEOUT_MS);
      assertFalse(churner.isAlive());
    }
    assertFalse(desktop.isAlive());
    for (Ordered listener : steady) {
      long deadline = System.currentTimeMillis() + TIMEOUT_MS;
      synchronized (listener) {
        while (listener.seen < events) {
          long left = deadline - System.currentTimeMillis();
          assertTrue(left > 0, "key " + listener.key + " saw " + listener.seen + " of " + events);
          listener.wait(left);
        }
      }
      assertEquals(events, listener.seen, "every event once");
    }
    assertEquals(0, outOfOrder.get());
    for (int k = 0; k < keys; ++k) {
      remove("steady", firstKey + k);
    }
    steady = null;
    made.forEach(references::addAll);
    for (WeakReference<Object> reference : references) {
      assertCollected(reference);
    }
  }
}
