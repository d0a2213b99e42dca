// Test readers of the stand-in's AppKit checks.

#ifndef PLATFORM_TESTING_APPKIT_H_
#define PLATFORM_TESTING_APPKIT_H_

#include <stddef.h>

namespace platform_testing {

// Changes to the view tree, frames, hidden or display state made on a thread
// other than the main thread since the process started.
size_t ViewChangesOffMainThread();

// Views (NSView and its subclasses) deallocated on a thread other than the
// main thread since the process started.
size_t ViewDeallocationsOffMainThread();

}  // namespace platform_testing

#endif  // PLATFORM_TESTING_APPKIT_H_
