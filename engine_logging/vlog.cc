#include "engine_logging/vlog.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace logging {

namespace {

std::optional<int> ParseLevel(std::string_view text) {
  int level = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, level);
  if (error != std::errc() || stop != end) {
    return std::nullopt;
  }
  return level;
}

// "dir/foo_bar.cc" -> "foo_bar".
std::string_view ModuleName(std::string_view file) {
  size_t slash = file.find_last_of("/\\");
  if (slash != std::string_view::npos) {
    file.remove_prefix(slash + 1);
  }
  return file.substr(0, file.find('.'));
}

// Glob match with "*" and "?", iterative with one backtrack point, so that a
// pattern from the command line cannot make it exponential.
bool MatchPattern(std::string_view text, std::string_view pattern) {
  size_t t = 0;
  size_t p = 0;
  size_t star = std::string_view::npos;
  size_t star_text = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++t;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_text = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++star_text;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') {
    ++p;
  }
  return p == pattern.size();
}

}  // namespace

VlogFilter::VlogFilter(std::string_view v_switch,
                       std::string_view vmodule_switch)
    : default_level_(ParseLevel(v_switch).value_or(0)) {
  while (!vmodule_switch.empty()) {
    size_t comma = vmodule_switch.find(',');
    std::string_view entry = vmodule_switch.substr(0, comma);
    vmodule_switch.remove_prefix(
        comma == std::string_view::npos ? vmodule_switch.size() : comma + 1);

    size_t equals = entry.rfind('=');
    if (equals == std::string_view::npos || equals == 0) {
      continue;
    }
    std::optional<int> level = ParseLevel(entry.substr(equals + 1));
    if (!level) {
      continue;
    }
    std::string_view pattern = entry.substr(0, equals);
    modules_.push_back({std::string(pattern), *level,
                        pattern.find_first_of("/\\") != std::string::npos});
  }
}

int VlogFilter::GetLevel(std::string_view file) const {
  for (const ModulePattern& module : modules_) {
    std::string_view subject =
        module.match_whole_path ? file : ModuleName(file);
    if (MatchPattern(subject, module.pattern)) {
      return module.level;
    }
  }
  return default_level_;
}

int VlogFilter::GetMaxLevel() const {
  int level = std::max(default_level_, 0);
  for (const ModulePattern& module : modules_) {
    level = std::max(level, module.level);
  }
  return level;
}

}  // namespace logging
