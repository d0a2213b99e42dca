// The stand-in's record of AppKit calls made off the main thread; read
// through platform/testing/appkit.h.

#ifndef PLATFORM_APPKIT_APPKIT_CHECKS_H_
#define PLATFORM_APPKIT_APPKIT_CHECKS_H_

#include <stddef.h>

// Counts the call when it is not made on the main thread.
void CheckViewChangeThread();

size_t ViewChangesOffMainThreadCount();

#endif  // PLATFORM_APPKIT_APPKIT_CHECKS_H_
