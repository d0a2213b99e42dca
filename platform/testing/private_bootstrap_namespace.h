// Test support: a bootstrap namespace of the test process's own, so that
// test processes that run side by side neither see each other's services
// nor wait for each other's namespace lock.

#ifndef PLATFORM_TESTING_PRIVATE_BOOTSTRAP_NAMESPACE_H_
#define PLATFORM_TESTING_PRIVATE_BOOTSTRAP_NAMESPACE_H_

#include <string>

namespace platform_testing {

// Makes a new directory (mode 0700) under /tmp and names it, through the
// environment, as this process's namespace, which the children that it
// starts afterwards inherit. Made before the process publishes or looks up
// any service, and before it starts threads that read the environment.
// Destroying the holder removes the sockets still in the directory and the
// directory; the environment keeps naming it, so that a withdrawal at exit
// finds no namespace rather than another one.
class ScopedPrivateBootstrapNamespace {
 public:
  ScopedPrivateBootstrapNamespace();
  ScopedPrivateBootstrapNamespace(const ScopedPrivateBootstrapNamespace&) =
      delete;
  ScopedPrivateBootstrapNamespace& operator=(
      const ScopedPrivateBootstrapNamespace&) = delete;
  ~ScopedPrivateBootstrapNamespace();

  // Empty when the directory could not be made; the process then uses the
  // user's namespace.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace platform_testing

#endif  // PLATFORM_TESTING_PRIVATE_BOOTSTRAP_NAMESPACE_H_
