/*
 * Creates a uniquely named directory, resolves and lists names in it, and deletes the whole tree
 * on destruction.
 */
#include "base/testing/scoped_temp_dir.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "gtest/gtest.h"

namespace base_testing {

ScopedTempDir::ScopedTempDir() {
  std::string pattern = "/tmp/test." + std::to_string(getpid()) + ".XXXXXX";
  // mkdtemp replaces the X's in place, so `pattern` holds the real name afterwards.
  if (mkdtemp(pattern.data())) {
    path_ = pattern;
  } else {
    ADD_FAILURE() << "mkdtemp failed for " << pattern;
  }
}

ScopedTempDir::~ScopedTempDir() {
  if (!path_.empty()) {
    std::error_code error;
    // The overload with an error code reports failures there instead of throwing out of the
    // destructor.
    std::filesystem::remove_all(path_, error);
  }
}

std::string ScopedTempDir::Join(const std::string& name) const {
  return path_ + "/" + name;
}

std::vector<std::string> ScopedTempDir::List() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no specified order.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace base_testing
