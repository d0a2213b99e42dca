// The verbose-logging filter: which verbose levels are on in which source
// file, as the "v" and "vmodule" switches ask.

#ifndef ENGINE_LOGGING_VLOG_H_
#define ENGINE_LOGGING_VLOG_H_

#include <string>
#include <string_view>
#include <vector>

namespace logging {

// Immutable once made, so any thread may read it.
class VlogFilter {
 public:
  // `v_switch` is the highest verbose level of every file, in decimal (0 when
  // empty or not a number). `vmodule_switch` is a comma-separated list of
  // "pattern=level" entries that override it for the files they match; an
  // entry without "=" or with a level that is not a number is ignored. A
  // pattern holding "/" is matched against the whole path of the file,
  // otherwise against its name without directories and extension. "*"
  // matches any run of characters and "?" any one character; the first
  // matching entry wins.
  VlogFilter(std::string_view v_switch, std::string_view vmodule_switch);

  // The highest verbose level that is on in `file` (a __FILE__ path).
  int GetLevel(std::string_view file) const;

  // The highest level the filter turns on anywhere (at least 0).
  int GetMaxLevel() const;

 private:
  struct ModulePattern {
    std::string pattern;
    int level;
    bool match_whole_path;
  };

  int default_level_ = 0;
  std::vector<ModulePattern> modules_;
};

}  // namespace logging

#endif  // ENGINE_LOGGING_VLOG_H_
