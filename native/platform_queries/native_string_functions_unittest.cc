/*
 * Checks that the string records are exact copies with their own memory and that freeing them
 * resets them. Each table row passes a source and a length to new_string or new_wstring, compares
 * the record, then frees it twice. The second call is harmless only because the first one sets the
 * pointer to null and the length to 0.
 */
#include <string.h>

#include <string>

#include "gtest/gtest.h"
#include "native/toolkit.h"

namespace {

TEST(NativeStringTest, CopiesExactlyTheGivenBytes) {
  const char source[] = "abc\0def";  // 8 bytes with the terminator
  struct Case {
    const char* name;
    const char* src;
    int32_t length;
    // Doubles as the marker for {0, null}, since a copy of no elements never yields a buffer.
    std::string expected;  // empty: no record
  } cases[] = {
      {"length 0", source, 0, ""},
      {"negative length", source, -1, ""},
      {"most negative length", source, INT32_MIN, ""},
      {"null source", nullptr, 3, ""},
      {"a longer source", source, 3, "abc"},
      {"an embedded NUL", source, 7, std::string(source, 7)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A length of -1 has to be turned away before it becomes a size_t, where it would be a huge
    // count.
    NativeString record = new_string(c.src, c.length);
    if (c.expected.empty()) {
      EXPECT_EQ(0, record.length);
      EXPECT_EQ(nullptr, record.data);
      continue;
    }
    ASSERT_EQ(static_cast<int32_t>(c.expected.size()), record.length);
    ASSERT_TRUE(record.data);
    EXPECT_NE(c.src, record.data);
    // The length goes into the constructor because a plain C string would stop at the NUL: the
    // 7-byte row would shrink to "abc".
    EXPECT_EQ(c.expected, std::string(record.data, record.length));
    EXPECT_EQ('\0', record.data[record.length]);
    free_string(&record);
    EXPECT_EQ(0, record.length);
    EXPECT_EQ(nullptr, record.data);
    free_string(&record);  // twice: nothing happens
    EXPECT_EQ(0, record.length);
  }
  // A record that never had a buffer can be freed too, as can a null pointer.
  NativeString empty{0, nullptr};
  free_string(&empty);
  EXPECT_EQ(0, empty.length);
  EXPECT_EQ(nullptr, empty.data);
  free_string(nullptr);
}

// Lengths count wchar_t elements, not bytes. An element is 4 bytes, so U+1F600 takes just one, and
// length 2 copies both it and the x.
TEST(NativeWideStringTest, CopiesExactlyTheGivenCharacters) {
  const wchar_t source[] = L"x\U0001F600\0yz";  // 5 characters and L'\0'
  struct Case {
    const char* name;
    const wchar_t* src;
    int32_t length;
    std::wstring expected;  // empty: no record
  } cases[] = {
      {"length 0", source, 0, L""},
      {"negative length", source, -5, L""},
      {"null source", nullptr, 2, L""},
      {"a longer source", source, 2, L"x\U0001F600"},
      {"an embedded NUL", source, 5, std::wstring(source, 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NativeWideString record = new_wstring(c.src, c.length);
    if (c.expected.empty()) {
      EXPECT_EQ(0, record.length);
      EXPECT_EQ(nullptr, record.data);
      continue;
    }
    ASSERT_EQ(static_cast<int32_t>(c.expected.size()), record.length);
    ASSERT_TRUE(record.data);
    EXPECT_EQ(c.expected, std::wstring(record.data, record.length));
    EXPECT_EQ(L'\0', record.data[record.length]);
    free_wstring(&record);
    EXPECT_EQ(0, record.length);
    EXPECT_EQ(nullptr, record.data);
    free_wstring(&record);
  }
  free_wstring(nullptr);
}

}  // namespace
