// Test readers of the object runtime's checks.

#ifndef PLATFORM_TESTING_RUNTIME_H_
#define PLATFORM_TESTING_RUNTIME_H_

#include <stddef.h>

#include <string>

namespace platform_testing {

// Messages answered by the forwarding entry (no method) since the process
// started.
size_t ForwardedMessages();

// Changes to the method table of a registered class (class_addMethod,
// method_setImplementation) made on a thread other than the main thread
// since the process started.
size_t MethodChangesOffMainThread();

// A class name that no other call gives in this process: "<prefix>_<n>".
std::string UniqueClassName(const char* prefix);

}  // namespace platform_testing

#endif  // PLATFORM_TESTING_RUNTIME_H_
