// The stand-in's list of installed local event monitors, for the desktop
// controls of platform/testing/ that deliver key presses through it.

#ifndef PLATFORM_APPKIT_EVENT_MONITORS_H_
#define PLATFORM_APPKIT_EVENT_MONITORS_H_

#include <stddef.h>

#include <vector>

#include "platform/appkit/ns_event.h"

struct InstalledEventMonitor {
  // The monitor object that addLocalMonitorForEventsMatchingMask returned.
  NSObject* monitor;
  NSEventMask mask;
};

// The installed monitors, in installation order.
std::vector<InstalledEventMonitor> InstalledEventMonitors();

// Passes `event` through every installed monitor whose mask holds its type,
// in installation order, on the calling thread; stops at a handler that
// returns nil. A monitor removed during the pass, before its turn, is
// skipped. Returns what the last handler returned (`event` when none
// matched).
NSEvent* PassThroughEventMonitors(NSEvent* event);

// Calls the handler of one installed monitor with `event` on the calling
// thread and returns its result; nil when `monitor` is not installed.
NSEvent* CallEventMonitor(NSObject* monitor, NSEvent* event);

// How often a modifier-change event was asked for its texts or repeat flag.
size_t KeyEventMisuseCount();

#endif  // PLATFORM_APPKIT_EVENT_MONITORS_H_
