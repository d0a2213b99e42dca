// Test control of the IOSurface port service.

#ifndef NATIVE_IO_SURFACE_SERVICE_IO_SURFACE_SERVICE_TESTING_H_
#define NATIVE_IO_SURFACE_SERVICE_IO_SURFACE_SERVICE_TESTING_H_

// While set, services made afterwards find that their receive thread cannot
// be started.
void FailIoSurfaceServiceThreadStartsForTesting(bool fail);

#endif  // NATIVE_IO_SURFACE_SERVICE_IO_SURFACE_SERVICE_TESTING_H_
