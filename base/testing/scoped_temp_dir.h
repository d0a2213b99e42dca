// Test support: a private temporary directory.

#ifndef BASE_TESTING_SCOPED_TEMP_DIR_H_
#define BASE_TESTING_SCOPED_TEMP_DIR_H_

#include <string>
#include <vector>

namespace base_testing {

// A fresh directory under /tmp whose name holds the process id; it is
// removed with everything in it when the holder goes. A directory that
// cannot be made fails the current test and leaves path() empty.
class ScopedTempDir {
 public:
  ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;
  ~ScopedTempDir();

  const std::string& path() const { return path_; }
  // path() + "/" + name.
  std::string Join(const std::string& name) const;
  // The names of the entries in the directory, sorted.
  std::vector<std::string> List() const;

 private:
  std::string path_;
};

}  // namespace base_testing

#endif  // BASE_TESTING_SCOPED_TEMP_DIR_H_
