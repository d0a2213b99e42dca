// The process command line: the switches the process was started with, made
// once from main()'s arguments and read by the logging rules.

#ifndef ENGINE_LOGGING_COMMAND_LINE_H_
#define ENGINE_LOGGING_COMMAND_LINE_H_

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace base {

// A parsed argument list. argv[0] names the program and is not parsed. An
// argument that starts with "--" or "-" followed by a name is a switch:
// "--name" or "--name=value", the value being everything after the first "=".
// A lone "--" ends the switches: what follows it, and every argument that is
// not a switch, is a plain argument, which nothing here keeps. Names are
// compared exactly (case matters); of a switch given twice the last value
// counts. Immutable once made, so any thread may read it.
class CommandLine {
 public:
  // Parses argv[1] to argv[argc - 1]; null entries are skipped.
  CommandLine(int argc, const char* const* argv);
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  // Makes the process command line from main()'s arguments; the call a
  // process makes once at start-up. Only the first call has an effect: a
  // later one changes nothing and returns false. Any thread may call it, also
  // while others read the process command line: they see either none or the
  // complete one.
  static bool Init(int argc, const char* const* argv);

  // Whether Init has run in this process.
  static bool InitializedForCurrentProcess();

  // The process command line, or null until Init has run. It is never
  // destroyed, so the pointer stays valid on every thread until exit.
  static const CommandLine* ForCurrentProcess();

  bool HasSwitch(std::string_view name) const;

  // The switch's value; empty when the switch is absent, has no value, or its
  // value holds a byte that is not ASCII.
  std::string GetSwitchValueASCII(std::string_view name) const;

 private:
  std::map<std::string, std::string, std::less<>> switches_;
};

}  // namespace base

#endif  // ENGINE_LOGGING_COMMAND_LINE_H_
