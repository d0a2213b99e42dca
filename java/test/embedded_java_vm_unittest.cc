#include "java/test/embedded_java_vm.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "gtest/gtest.h"

using java_testing::EmbeddedJavaVm;

namespace {

// Where a VM keeps its performance data while it runs: the temporary
// directory's hsperfdata_<user>/<pid>.
std::string PerfDataPath() {
  const struct passwd* user = getpwuid(geteuid());
  return std::string("/tmp/hsperfdata_") + (user ? user->pw_name : "") + "/" +
         std::to_string(getpid());
}

TEST(EmbeddedJavaVmTest, KeepsNoPerformanceDataFile) {
  // The VM is never destroyed, so a file made now would outlive the test.
  ASSERT_NE(nullptr, EmbeddedJavaVm());
  struct stat st;
  EXPECT_NE(0, stat(PerfDataPath().c_str(), &st)) << PerfDataPath();
}

}  // namespace
