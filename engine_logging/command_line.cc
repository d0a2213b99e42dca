/*
 * Turns an argument vector into a map from switch name to value and publishes one such map for the
 * whole process. The constructor runs each argument through ParseSwitch and copies what it finds
 * into switches_. Init builds the shared object in static storage and then stores its address in
 * an atomic pointer, which the other static methods load without a lock.
 */
#include "engine_logging/command_line.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>

#include "base/no_destructor.h"

namespace base {

namespace {

// Published once, with release order, after the object is complete.
std::atomic<const CommandLine*> g_current_process_command_line{nullptr};

// Both views point into the parsed argument, so they last only as long as its characters do.
struct Switch {
  std::string_view name;
  std::string_view value;
};

// The switch that `argument` spells ("--name=value", "-name"), or nothing when
// it is not a switch.
std::optional<Switch> ParseSwitch(std::string_view argument) {
  if (argument.starts_with("--")) {
    argument.remove_prefix(2);
  } else if (argument.starts_with("-")) {
    argument.remove_prefix(1);
  } else {
    return std::nullopt;
  }
  size_t equals = argument.find('=');
  // Without "=", `equals` is npos and substr takes the whole rest as the name. "--eq=a=b" gives
  // "eq" and "a=b".
  Switch parsed{argument.substr(0, equals), {}};
  if (equals != std::string_view::npos) {
    parsed.value = argument.substr(equals + 1);
  }
  if (parsed.name.empty()) {
    return std::nullopt;
  }
  return parsed;
}

// The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass the
// comparison.
bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x80;
  });
}

}  // namespace

CommandLine::CommandLine(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    if (!argv[i]) {
      continue;
    }
    std::string_view argument(argv[i]);
    if (argument == "--") {
      break;
    }
    if (std::optional<Switch> parsed = ParseSwitch(argument)) {
      switches_.insert_or_assign(std::string(parsed->name),
                                 std::string(parsed->value));
    }
  }
}

// static
bool CommandLine::Init(int argc, const char* const* argv) {
  static std::once_flag once;
  static NoDestructor<std::optional<CommandLine>> storage;
  bool made = false;
  // Only the winning call runs the lambda, so `made` stays false in the others. A call that loses
  // the race waits here until the winner has stored the pointer.
  std::call_once(once, [&] {
    storage->emplace(argc, argv);
    g_current_process_command_line.store(&**storage, std::memory_order_release);
    made = true;
  });
  return made;
}

// static
bool CommandLine::InitializedForCurrentProcess() {
  return ForCurrentProcess() != nullptr;
}

// static
const CommandLine* CommandLine::ForCurrentProcess() {
  return g_current_process_command_line.load(std::memory_order_acquire);
}

bool CommandLine::HasSwitch(std::string_view name) const {
  return switches_.find(name) != switches_.end();
}

std::string CommandLine::GetSwitchValueASCII(std::string_view name) const {
  auto it = switches_.find(name);
  if (it == switches_.end() || !IsAscii(it->second)) {
    return {};
  }
  return it->second;
}

}  // namespace base
