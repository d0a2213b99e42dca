#include "engine_logging/vlog.h"

#include "gtest/gtest.h"

namespace logging {
namespace {

TEST(VlogFilterTest, LevelPerFile) {
  struct Case {
    const char* v;
    const char* vmodule;
    const char* file;
    int level;
  } const cases[] = {
      {"", "", "/src/a/foo.cc", 0},
      {"2", "", "/src/a/foo.cc", 2},
      {"-1", "", "/src/a/foo.cc", -1},
      {"x", "", "/src/a/foo.cc", 0},
      {"2x", "", "/src/a/foo.cc", 0},
      // The module is the name without directories and extension.
      {"1", "foo=3", "/src/a/foo.cc", 3},
      {"1", "foo=3", "/src/a/foo.h", 3},
      {"1", "foo=3", "/src/a/foo_unittest.cc", 1},
      {"1", "foo=3", "/src/foo/bar.cc", 1},
      {"", "f?o=2", "/src/a/foo.cc", 2},
      {"", "f*=4", "/src/a/foo_bar.cc", 4},
      {"", "*bar=4", "/src/a/foo_bar.cc", 4},
      {"", "*=5", "/src/a/any.cc", 5},
      // A pattern with a slash matches the whole path.
      {"", "*/a/*=6", "/src/a/foo.cc", 6},
      {"", "*/b/*=6", "/src/a/foo.cc", 0},
      {"", "a/*=6", "/src/a/foo.cc", 0},
      // The first match wins.
      {"", "foo=1,f*=2", "/src/a/foo.cc", 1},
      {"", "f*=2,foo=1", "/src/a/foo.cc", 2},
      // Entries that do not parse are skipped.
      {"", "foo,=3,foo=x,foo=7", "/src/a/foo.cc", 7},
      {"", ",,foo=2,", "/src/a/foo.cc", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("v=") + c.v + " vmodule=" + c.vmodule + " " +
                 c.file);
    EXPECT_EQ(c.level, VlogFilter(c.v, c.vmodule).GetLevel(c.file));
  }
}

TEST(VlogFilterTest, MaxLevel) {
  EXPECT_EQ(0, VlogFilter("", "").GetMaxLevel());
  EXPECT_EQ(0, VlogFilter("-3", "").GetMaxLevel());
  EXPECT_EQ(2, VlogFilter("2", "foo=1").GetMaxLevel());
  EXPECT_EQ(5, VlogFilter("2", "foo=1,bar=5").GetMaxLevel());
}

// Backtracking over many stars stays linear enough to finish at once.
TEST(VlogFilterTest, ManyStarsDoNotBlowUp) {
  std::string pattern;
  for (int i = 0; i < 30; ++i) {
    pattern += "*a";
  }
  std::string file = "/src/" + std::string(200, 'a') + "b.cc";
  EXPECT_EQ(0, VlogFilter("", pattern + "=9").GetLevel(file));
}

}  // namespace
}  // namespace logging
