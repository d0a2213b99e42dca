/*
 * Passes on the AppKit layer's counts of view work done off the main thread.
 */
#include "platform/testing/appkit.h"

#include "platform/appkit/appkit_checks.h"

namespace platform_testing {

size_t ViewChangesOffMainThread() {
  return ViewChangesOffMainThreadCount();
}

size_t ViewDeallocationsOffMainThread() {
  return ViewDeallocationsOffMainThreadCount();
}

}  // namespace platform_testing
