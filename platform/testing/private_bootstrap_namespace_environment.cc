// Linked into every GoogleTest program: each test process runs its tests in
// a bootstrap namespace of its own.

#include <stdlib.h>

#include <memory>

#include "gtest/gtest.h"
#include "platform/mach/bootstrap_namespace.h"
#include "platform/testing/private_bootstrap_namespace.h"

namespace {

class PrivateBootstrapNamespaceEnvironment : public testing::Environment {
 public:
  // Before the first test, while the process has no other thread that
  // reads the environment. A process started with a namespace named keeps
  // it: the child that a death test starts afresh shares its parent's, and
  // a caller may choose one.
  void SetUp() override {
    if (!getenv(platform_mach::kBootstrapDirectoryVariable)) {
      namespace_ =
          std::make_unique<platform_testing::ScopedPrivateBootstrapNamespace>();
    }
  }
  void TearDown() override { namespace_.reset(); }

 private:
  std::unique_ptr<platform_testing::ScopedPrivateBootstrapNamespace> namespace_;
};

// GoogleTest owns the environment.
[[maybe_unused]] testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new PrivateBootstrapNamespaceEnvironment);

}  // namespace
