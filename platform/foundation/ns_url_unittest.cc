/*
 * Checks which texts become URLs, how paths are encoded, and how file references resolve. The
 * reference test works on a real file in a temporary directory, since both making and resolving a
 * reference look at the file system. The fixture's pool keeps the autoreleased URLs and strings
 * alive for the test body.
 */
#include "platform/foundation/ns_url.h"

#include <stdio.h>
#include <unistd.h>

#include <string>

#include "base/testing/scoped_temp_dir.h"
#include "gtest/gtest.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/foundation/ns_string.h"

namespace {

NSString* String(const char* utf8) {
  return NSString::stringWithUTF8String(utf8);
}

std::string TextOf(const NSURL* url) {
  // Copied into a std::string, so comparisons go by content and the result does not depend on the
  // pool.
  return url->absoluteString()->UTF8String();
}

bool MakeFile(const std::string& path) {
  FILE* file = fopen(path.c_str(), "w");
  // The short circuit keeps fclose from being called with null when the file could not be opened.
  return file && fclose(file) == 0;
}

class NSURLTest : public testing::Test {
 private:
  ScopedAutoreleasePool pool_;
};

TEST_F(NSURLTest, TextNeedsAScheme) {
  struct Case {
    const char* text;
    bool url;
    bool file;
  } cases[] = {
      {"https://example.com/a?b#c", true, false},
      {"FILE:///tmp/x", true, true},
      {"file:///tmp/x", true, true},
      {"x-custom+1.2:rest", true, false},
      {"mailto:a@b", true, false},
      {"", false, false},
      {"/tmp/x", false, false},
      {"1http://a", false, false},
      {"no scheme", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    NSURL* url = NSURL::URLWithString(String(c.text));
    ASSERT_EQ(c.url, url != nullptr);
    if (url) {
      // The text must come back unchanged: "FILE:" stays in upper case although it counts as a
      // file URL.
      EXPECT_EQ(c.text, TextOf(url));
      EXPECT_EQ(c.file, url->isFileURL());
      EXPECT_FALSE(url->isFileReferenceURL());
    }
  }
  EXPECT_EQ(nullptr, NSURL::URLWithString(nullptr));
}

TEST_F(NSURLTest, PathsArePercentEncoded) {
  struct Case {
    const char* path;
    const char* text;
  } cases[] = {
      {"/", "file:///"},
      {"/tmp/a b", "file:///tmp/a%20b"},
      {"/x/%#?", "file:///x/%25%23%3F"},
      {"/\xC3\xA9", "file:///%C3%A9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    NSURL* url = NSURL::fileURLWithPath(String(c.path));
    ASSERT_TRUE(url);
    // Encoding goes by byte, not by character: U+00E9 is two bytes in UTF-8 and becomes two
    // escapes.
    EXPECT_EQ(c.text, TextOf(url));
    EXPECT_TRUE(url->isFileURL());
    // A path URL is its own path form.
    EXPECT_EQ(url, url->filePathURL());
  }
  EXPECT_EQ(nullptr, NSURL::fileURLWithPath(String("relative")));
  EXPECT_EQ(nullptr, NSURL::fileURLWithPath(nullptr));
}

TEST_F(NSURLTest, FileReferenceResolvesToThePathWhileTheFileIsThere) {
  base_testing::ScopedTempDir dir;
  // The space and the four-byte character make the path differ from its encoded form, so the round
  // trip exercises both encoding and decoding.
  const std::string path = dir.Join("dragged file \xF0\x9F\x98\x80");
  ASSERT_TRUE(MakeFile(path));
  NSURL* url = NSURL::fileURLWithPath(String(path.c_str()));
  ASSERT_TRUE(url);

  NSURL* reference = url->fileReferenceURL();
  ASSERT_TRUE(reference);
  EXPECT_TRUE(reference->isFileURL());
  EXPECT_TRUE(reference->isFileReferenceURL());
  // rfind with position 0 can match at the start alone, which makes this a prefix test.
  EXPECT_EQ(0u, TextOf(reference).rfind("file:///.file/id=", 0));
  EXPECT_EQ(reference, reference->fileReferenceURL());

  // The reference's text alone, as a pasteboard carries it, resolves.
  NSURL* parsed = NSURL::URLWithString(reference->absoluteString());
  ASSERT_TRUE(parsed);
  NSURL* path_url = parsed->filePathURL();
  ASSERT_TRUE(path_url);
  // Compared by text because the path URL is built anew from the recorded path.
  EXPECT_EQ(TextOf(url), TextOf(path_url));

  // The process still remembers the path, but looking up the file now fails, so neither direction
  // gives a URL.
  ASSERT_EQ(0, unlink(path.c_str()));
  EXPECT_EQ(nullptr, parsed->filePathURL());
  EXPECT_EQ(nullptr, url->fileReferenceURL());
}

TEST_F(NSURLTest, OnlyFileUrlsHaveAPathForm) {
  struct Case {
    const char* text;
  } cases[] = {
      {"https://example.com/"},
      {"file:///.file/id=1.2/"},  // a reference no one made here
      {"file:///.file/id=junk/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    NSURL* url = NSURL::URLWithString(String(c.text));
    ASSERT_TRUE(url);
    // The rows fail at different steps: the first is no file URL, the second parses as 1 and 2 but
    // was not recorded, and the third has no numbers to read.
    EXPECT_EQ(nullptr, url->filePathURL());
  }
}

}  // namespace
