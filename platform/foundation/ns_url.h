// NSURL: an immutable URL, kept as the text it was made from.

#ifndef PLATFORM_FOUNDATION_NS_URL_H_
#define PLATFORM_FOUNDATION_NS_URL_H_

#include <string>

#include "platform/foundation/ns_object.h"

class NSPasteboard;
class NSString;

// The stand-in checks only that a URL text starts with a scheme (a letter,
// then letters, digits, "+", "-" or ".", then ":"); it neither normalises nor
// percent-encodes the rest. A file URL is one of the "file" scheme; a file
// reference URL is the file URL "file:///.file/id=<device>.<inode>/" that
// names a file by its identity rather than by its path, and that only the
// process that made it (fileReferenceURL) can resolve. All methods may be
// called from any thread.
class NSURL : public NSObject {
 public:
  // A new autoreleased URL of `text`; nil for nil text or text that does not
  // start with a scheme.
  static NSURL* URLWithString(const NSString* text);
  // A new autoreleased file URL of the absolute `path`, percent-encoded as
  // the platform encodes a path ("/tmp/a b" gives "file:///tmp/a%20b"); nil
  // for nil or a path that does not start with "/".
  static NSURL* fileURLWithPath(const NSString* path);
  // The URL that the pasteboard's first item with a file URL
  // (NSPasteboardTypeFileURL) or else a URL (NSPasteboardTypeURL) holds,
  // autoreleased; nil when no item holds one or its text is no URL. Defined
  // with the pasteboard (platform/appkit/ns_pasteboard.cc).
  static NSURL* URLFromPasteboard(const NSPasteboard* pasteboard);

  // The whole text, autoreleased.
  NSString* absoluteString() const;
  bool isFileURL() const;
  // Whether this is a file reference URL.
  bool isFileReferenceURL() const;
  // A file reference URL of the existing file this file URL names,
  // autoreleased; nil for a URL that is no file URL or a file that does not
  // exist. A reference URL gives itself.
  NSURL* fileReferenceURL() const;
  // The path form of a file URL, autoreleased: itself for a path URL, the
  // path URL of the referenced file for a reference URL (nil when the file
  // is gone or the reference was not made by this process); nil for a URL
  // that is no file URL.
  NSURL* filePathURL() const;

  bool isEqual(const NSObject* other) const override;
  NSUInteger hash() const override;
  NSString* description() const override;

  // `text` is UTF-8 that starts with a scheme.
  explicit NSURL(std::string text);

 protected:
  ~NSURL() override;

 private:
  const std::string text_;
};

#endif  // PLATFORM_FOUNDATION_NS_URL_H_
