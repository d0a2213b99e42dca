// Test support: a named POSIX shared-memory object made the way the engine's
// processes make one, removed again when the holder goes.

#ifndef NATIVE_SHARED_MEMORY_TESTING_SCOPED_SHM_OBJECT_H_
#define NATIVE_SHARED_MEMORY_TESTING_SCOPED_SHM_OBJECT_H_

#include <stdint.h>

#include <string>
#include <vector>

namespace native_testing {

// A name unique to this process and `tag`, valid for shm_open.
std::string UniqueShmName(const std::string& tag);

// Whether an object of `name` exists.
bool ShmObjectExists(const std::string& name);

// Creates the object `name` of `bytes.size()` bytes holding `bytes`.
// Returns false when it cannot.
bool CreateShmObject(const std::string& name,
                     const std::vector<uint8_t>& bytes);

// `size` bytes 1, 2, ..., 251, 1, 2, ...: never 0, so that a destination
// cleared to 0 shows every byte a copy wrote.
std::vector<uint8_t> CountingBytes(size_t size);

// Owns a created object and removes its name on destruction (when it still
// exists).
class ScopedShmObject {
 public:
  ScopedShmObject(const std::string& tag, const std::vector<uint8_t>& bytes);
  ScopedShmObject(const ScopedShmObject&) = delete;
  ScopedShmObject& operator=(const ScopedShmObject&) = delete;
  ~ScopedShmObject();

  const std::string& name() const { return name_; }
  const char* c_name() const { return name_.c_str(); }
  int32_t size() const { return static_cast<int32_t>(bytes_.size()); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  bool created() const { return created_; }

 private:
  std::string name_;
  std::vector<uint8_t> bytes_;
  bool created_;
};

}  // namespace native_testing

#endif  // NATIVE_SHARED_MEMORY_TESTING_SCOPED_SHM_OBJECT_H_
