/**
 * The Java subscriber of the key-event benchmark: counts its calls and, while {@link #slow} is
 * set, takes {@code delayMillis} over each.
 */
public final class KeyEventBenchListener {
  /** Cleared at the end of a run, so that the backlog of a slow subscriber drains at once. */
  public static volatile boolean slow = true;

  private final long delayMillis;
  private volatile long calls;

  public KeyEventBenchListener(long delayMillis) {
    this.delayMillis = delayMillis;
  }

  public void onKeyboardEvent(
      int type,
      long modifierFlags,
      boolean isARepeat,
      int keyCode,
      String characters,
      String charactersIgnoringModifiers,
      boolean inputMethodActive) {
    if (delayMillis > 0 && slow) {
      try {
        Thread.sleep(delayMillis);
      } catch (InterruptedException e) {
        Thread.currentThread().interrupt();
      }
    }
    calls = calls + 1;
  }

  public long calls() {
    return calls;
  }
}
