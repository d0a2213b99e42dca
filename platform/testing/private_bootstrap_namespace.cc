/*
 * Makes a temporary directory, points the environment at it, and on destruction removes its
 * sockets and then the directory.
 */
#include "platform/testing/private_bootstrap_namespace.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/mach/bootstrap_namespace.h"

namespace platform_testing {

ScopedPrivateBootstrapNamespace::ScopedPrivateBootstrapNamespace() {
  char path[] = "/tmp/mach-bootstrap-test.XXXXXX";
  // mkdtemp fills in the X's in place, so setenv has to come second; path_ is set only when both
  // succeed.
  if (mkdtemp(path) &&
      setenv(platform_mach::kBootstrapDirectoryVariable, path, 1) == 0) {
    path_ = path;
  }
}

ScopedPrivateBootstrapNamespace::~ScopedPrivateBootstrapNamespace() {
  if (path_.empty()) {
    return;
  }
  if (DIR* directory = opendir(path_.c_str())) {
    while (const struct dirent* entry = readdir(directory)) {
      const std::string file = path_ + "/" + entry->d_name;
      struct stat st;
      // lstat judges the entry itself, so a link to a socket stays, as do "." and "..".
      if (lstat(file.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
        unlink(file.c_str());
      }
    }
    closedir(directory);
  }
  rmdir(path_.c_str());
}

}  // namespace platform_testing
