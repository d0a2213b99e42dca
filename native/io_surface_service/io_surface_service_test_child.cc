// A process that runs IOSurface services and ends with them still
// registered. Usage: io_surface_service_test_child <name>...
// Creates a service for each name, prints "ready <receives waiting>" once
// every receive thread waits, and returns from main when its standard input
// closes; the platform then reports, after the exit handlers, how many
// receives were still in progress.

#include <stdio.h>
#include <unistd.h>

#include "base/testing/wait_until.h"
#include "native/toolkit.h"
#include "platform/testing/mach_ports.h"

using base_testing::WaitUntil;

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    create_io_surface_service(argv[i]);
  }
  WaitUntil([argc] {
    return platform_testing::MachReceivesInProgress() == argc - 1;
  });
  printf("ready %d\n", platform_testing::MachReceivesInProgress());
  fflush(stdout);
  char buffer[64];
  while (read(0, buffer, sizeof(buffer)) > 0) {
  }
  platform_testing::ReportMachStateAtExit();
  return 0;
}
