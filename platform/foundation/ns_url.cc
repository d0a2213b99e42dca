/*
 * Makes URLs from text or absolute paths and turns file URLs from path form into reference form
 * and back. A URL holds just its text, and its kind is read from the prefix each time.
 * fileReferenceURL looks up the file's device and inode, records them with the path in a
 * process-wide table and writes both numbers into the new text. filePathURL parses the numbers,
 * asks the table for the path and checks that the same file is still there. A reference therefore
 * has to be made in this process before it resolves, and the table guards itself with a mutex.
 */
#include "platform/foundation/ns_url.h"

#include <ctype.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "base/mutex.h"
#include "base/no_destructor.h"
#include "base/thread_annotations.h"
#include "platform/foundation/ns_string.h"

namespace {

// Each prefix extends the one before it, so a reference URL also passes the test for a file URL.
// They are in lower case because StartsWithIgnoringCase lowers the text but not the prefix.
constexpr std::string_view kFileScheme = "file:";
constexpr std::string_view kFilePrefix = "file://";
constexpr std::string_view kReferencePrefix = "file:///.file/id=";

bool StartsWithScheme(std::string_view text) {
  // The cast matters because the ctype functions are undefined for negative values, which a plain
  // char above 0x7F can have.
  if (text.empty() || !isalpha(static_cast<unsigned char>(text[0]))) {
    return false;
  }
  for (char c : text.substr(1)) {
    if (c == ':') {
      return true;
    }
    if (!isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' &&
        c != '.') {
      return false;
    }
  }
  // Reached when no colon was found: "abc" alone has no scheme.
  return false;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) {
    return false;
  }
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
      return false;
    }
  }
  return true;
}

// Path bytes that stay as they are in a file URL; every other byte is
// percent-encoded.
bool IsPathByte(unsigned char c) {
  // '%', '?' and '#' are not in the list. PathOf reads the first as an escape and stops at the
  // other two, so a path containing them would not survive the round trip unencoded.
  return isalnum(c) || std::string_view("-._~/!$&'()*+,;=:@").find(c) !=
                           std::string_view::npos;
}

using FileId = std::pair<dev_t, ino_t>;

std::optional<FileId> FileIdOf(const std::string& path) {
  struct stat status;
  // stat follows symbolic links, so a link has the identity of its target. Any failure, not just a
  // missing file, gives nullopt.
  if (stat(path.c_str(), &status) != 0) {
    return std::nullopt;
  }
  return FileId(status.st_dev, status.st_ino);
}

// The file reference URLs this process made, by the file's identity: the
// path it had then. A reference resolves while a file of that identity is
// still at that path.
class FileReferences {
 public:
  void Add(FileId id, std::string path) EXCLUDES(mutex_) {
    MutexLock lock(&mutex_);
    // Adding the same identity again replaces the path, so the latest one counts, for instance
    // after a rename.
    paths_[id] = std::move(path);
  }
  std::optional<std::string> Resolve(FileId id) EXCLUDES(mutex_) {
    std::optional<std::string> path;
    {
      // The lock covers just the lookup and the copy of the path; the file system call below runs
      // without it, so a slow disk does not hold up other threads.
      MutexLock lock(&mutex_);
      auto it = paths_.find(id);
      if (it == paths_.end()) {
        return std::nullopt;
      }
      path = it->second;
    }
    // An empty optional differs from any id, so this catches both a file that is gone and another
    // file that has taken its path.
    if (FileIdOf(*path) != id) {
      return std::nullopt;
    }
    return path;
  }

 private:
  Mutex mutex_;
  std::map<FileId, std::string> paths_ GUARDED_BY(mutex_);
};

FileReferences& References() {
  // Built on first use, which the language makes thread-safe, and not destroyed at exit, so late
  // callers still find it.
  static NoDestructor<FileReferences> references;
  return *references;
}

// The value of a hexadecimal digit, -1 for another character.
int HexValue(char c) {
  if (isdigit(static_cast<unsigned char>(c))) {
    return c - '0';
  }
  c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The path of a file path URL, percent-decoded; nullopt for a URL with a
// host or a broken escape.
std::optional<std::string> PathOf(std::string_view text) {
  std::string_view rest = text.substr(kFilePrefix.size());
  if (rest.empty() || rest[0] != '/') {
    return std::nullopt;
  }
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '?' || rest[i] == '#') {
      break;
    }
    if (rest[i] != '%') {
      path += rest[i];
      continue;
    }
    // Both digits must lie inside the text. In "/a%20" the '%' is at 2 and 4 < 5 holds; in "/a%2"
    // 4 < 4 fails and the escape counts as broken.
    int high = i + 2 < rest.size() ? HexValue(rest[i + 1]) : -1;
    int low = i + 2 < rest.size() ? HexValue(rest[i + 2]) : -1;
    if (high < 0 || low < 0) {
      return std::nullopt;
    }
    int value = high * 16 + low;
    path += static_cast<char>(value);
    // Skips the two digits; the loop's own step moves past the '%'.
    i += 2;
  }
  return path;
}

NSURL* NewAutoreleasedUrl(std::string text) {
  NSURL* url = NSObject::alloc<NSURL>(std::move(text));
  // Hands the reference from alloc to the current pool, so callers must retain the URL to keep it
  // longer.
  url->autorelease();
  return url;
}

}  // namespace

NSURL::NSURL(std::string text) : text_(std::move(text)) {}

NSURL::~NSURL() = default;

NSURL* NSURL::URLWithString(const NSString* text) {
  if (!text) {
    return nullptr;
  }
  std::string utf8 = text->UTF8String();
  if (!StartsWithScheme(utf8)) {
    return nullptr;
  }
  return NewAutoreleasedUrl(std::move(utf8));
}

NSURL* NSURL::fileURLWithPath(const NSString* path) {
  if (!path) {
    return nullptr;
  }
  std::string_view bytes = path->UTF8String();
  if (bytes.empty() || bytes[0] != '/') {
    return nullptr;
  }
  std::string text(kFilePrefix);
  for (char c : bytes) {
    // Without the unsigned type a byte such as 0xC3 could be negative and print as FFFFFFC3.
    unsigned char byte = static_cast<unsigned char>(c);
    if (IsPathByte(byte)) {
      text += c;
    } else {
      // Room for '%', two digits and the terminating NUL.
      char escape[4];
      snprintf(escape, sizeof(escape), "%%%02X", byte);
      text += escape;
    }
  }
  return NewAutoreleasedUrl(std::move(text));
}

NSString* NSURL::absoluteString() const {
  return NSString::stringWithUTF8String(text_.c_str());
}

bool NSURL::isFileURL() const {
  return StartsWithIgnoringCase(text_, kFileScheme);
}

bool NSURL::isFileReferenceURL() const {
  return StartsWithIgnoringCase(text_, kReferencePrefix);
}

NSURL* NSURL::fileReferenceURL() const {
  if (isFileReferenceURL()) {
    // The retain and autorelease pair gives the caller the same ownership as a new URL would, even
    // if the last other reference to this one is dropped.
    retain();
    autorelease();
    return const_cast<NSURL*>(this);
  }
  // Stricter than isFileURL: "file:/tmp/x" is a file URL but lacks the "//" that PathOf relies on,
  // so it gives nil.
  if (!StartsWithIgnoringCase(text_, kFilePrefix)) {
    return nullptr;
  }
  std::optional<std::string> path = PathOf(text_);
  if (!path) {
    return nullptr;
  }
  std::optional<FileId> id = FileIdOf(*path);
  if (!id) {
    return nullptr;
  }
  References().Add(*id, *path);
  return NewAutoreleasedUrl(std::string(kReferencePrefix) +
                            std::to_string(id->first) + "." +
                            std::to_string(id->second) + "/");
}

NSURL* NSURL::filePathURL() const {
  if (!isFileURL()) {
    return nullptr;
  }
  if (!isFileReferenceURL()) {
    retain();
    autorelease();
    return const_cast<NSURL*>(this);
  }
  unsigned long long device = 0;
  unsigned long long inode = 0;
  int consumed = 0;
  std::string id(text_.substr(kReferencePrefix.size()));
  // %n is not counted in the result, so 2 means both numbers were read. It is reached after the
  // final "/" matches; otherwise `consumed` stays 0. "16.42/" consumes 6 of 6 characters, while
  // "16.42/x" consumes 6 of 7 and is refused.
  if (sscanf(id.c_str(), "%llu.%llu/%n", &device, &inode, &consumed) != 2 ||
      static_cast<size_t>(consumed) != id.size()) {
    return nullptr;
  }
  std::optional<std::string> path = References().Resolve(
      FileId(static_cast<dev_t>(device), static_cast<ino_t>(inode)));
  if (!path) {
    return nullptr;
  }
  return fileURLWithPath(NSString::stringWithUTF8String(path->c_str()));
}

bool NSURL::isEqual(const NSObject* other) const {
  const NSURL* url = dynamic_cast<const NSURL*>(other);
  return url && url->text_ == text_;
}

NSUInteger NSURL::hash() const {
  return std::hash<std::string>()(text_);
}

NSString* NSURL::description() const {
  return absoluteString();
}
