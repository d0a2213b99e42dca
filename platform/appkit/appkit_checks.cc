/*
 * Counts AppKit use off the main thread, with a separate total for view changes, view
 * deallocations and accessibility calls. The counters are atomic because the calls they count come
 * from other threads, possibly several at once. Nothing here resets them.
 */
#include "platform/appkit/appkit_checks.h"

#include <atomic>

#include "platform/dispatch/dispatch.h"

namespace {

std::atomic<size_t> g_view_changes_off_main_thread{0};
std::atomic<size_t> g_view_deallocations_off_main_thread{0};
std::atomic<size_t> g_accessibility_calls_off_main_thread{0};

}  // namespace

void CheckViewChangeThread() {
  // Any answer but 1 counts as off the main thread.
  if (pthread_main_np() != 1) {
    g_view_changes_off_main_thread.fetch_add(1);
  }
}

size_t ViewChangesOffMainThreadCount() {
  return g_view_changes_off_main_thread.load();
}

void CheckViewDeallocationThread() {
  if (pthread_main_np() != 1) {
    g_view_deallocations_off_main_thread.fetch_add(1);
  }
}

size_t ViewDeallocationsOffMainThreadCount() {
  return g_view_deallocations_off_main_thread.load();
}

void CheckAccessibilityThread() {
  if (pthread_main_np() != 1) {
    g_accessibility_calls_off_main_thread.fetch_add(1);
  }
}

size_t AccessibilityCallsOffMainThreadCount() {
  return g_accessibility_calls_off_main_thread.load();
}
