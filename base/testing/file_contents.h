// Test support: whole-file reads and writes.

#ifndef BASE_TESTING_FILE_CONTENTS_H_
#define BASE_TESTING_FILE_CONTENTS_H_

#include <string>

namespace base_testing {

// The whole file; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// Replaces the file's contents; a failed write fails the current test.
void WriteFile(const std::string& path, const std::string& contents);
bool FileExists(const std::string& path);

}  // namespace base_testing

#endif  // BASE_TESTING_FILE_CONTENTS_H_
