/*
 * Checks parsing on local CommandLine objects, and one-time publication on the process-wide one.
 * Nothing resets the process-wide object, so each of the two tests that call Init needs a process
 * in which Init has not run yet.
 */
#include "engine_logging/command_line.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"

namespace base {
namespace {

// A command line parsed from `arguments`, with a program name before them.
class ParsedCommandLine {
 public:
  explicit ParsedCommandLine(std::vector<std::string> arguments)
      : words_(std::move(arguments)) {
    // The program name goes in before any pointer is taken: inserting at the front moves the
    // strings, and a pointer to a short string's characters would no longer fit its word.
    words_.insert(words_.begin(), "program");
    for (const std::string& word : words_) {
      argv_.push_back(word.c_str());
    }
  }

  int argc() const { return static_cast<int>(argv_.size()); }
  const char* const* argv() const { return argv_.data(); }
  // The result holds its own copies of the names and values, so it may outlive this object.
  CommandLine Parse() const { return CommandLine(argc(), argv()); }

 private:
  // Owns the characters argv_ points to, so it must not change after construction.
  std::vector<std::string> words_;
  std::vector<const char*> argv_;
};

TEST(CommandLineTest, SwitchesAndTheirValues) {
  // "-" and "--=nameless" both have an empty name, and the "" row below checks that neither was
  // stored under it. "--" stops the parsing before "--after-end=x".
  const ParsedCommandLine parsed(
      {"--plain", "--key=value", "-single=one", "--empty=", "--eq=a=b",
       "positional", "--twice=first", "--twice=second", "-", "--=nameless",
       "--Case", "--", "--after-end=x"});
  const CommandLine command_line = parsed.Parse();

  struct Case {
    const char* name;
    bool present;
    const char* value;
  } const cases[] = {
      {"plain", true, ""},       {"key", true, "value"},
      {"single", true, "one"},   {"empty", true, ""},
      {"eq", true, "a=b"},       {"twice", true, "second"},
      {"positional", false, ""}, {"program", false, ""},
      {"", false, ""},           {"case", false, ""},
      {"Case", true, ""},        {"after-end", false, ""},
      {"missing", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.present, command_line.HasSwitch(c.name));
    EXPECT_EQ(c.value, command_line.GetSwitchValueASCII(c.name));
  }
}

TEST(CommandLineTest, NonAsciiValueReadsEmpty) {
  // The temporary is gone after this statement; the checks below read the copies in
  // `command_line`.
  const CommandLine command_line =
      ParsedCommandLine({"--dir=/tmp/caf\xc3\xa9", "--ascii=/tmp/cafe"})
          .Parse();
  EXPECT_TRUE(command_line.HasSwitch("dir"));
  // HasSwitch does not look at the value, so the switch is present although its value reads as
  // empty.
  EXPECT_EQ("", command_line.GetSwitchValueASCII("dir"));
  EXPECT_EQ("/tmp/cafe", command_line.GetSwitchValueASCII("ascii"));
}

TEST(CommandLineTest, NullArgumentsAreSkipped) {
  const char* argv[] = {"program", nullptr, "--kept"};
  CommandLine command_line(3, argv);
  EXPECT_TRUE(command_line.HasSwitch("kept"));
  // With argc 0 the loop, which starts at 1, does not run, so the null argv is not read.
  CommandLine empty(0, nullptr);
  EXPECT_FALSE(empty.HasSwitch("kept"));
}

TEST(CommandLineTest, ProcessCommandLineExistsOnlyAfterInitAndOnlyOnce) {
  EXPECT_FALSE(CommandLine::InitializedForCurrentProcess());
  EXPECT_EQ(nullptr, CommandLine::ForCurrentProcess());

  const ParsedCommandLine first({"--first"});
  EXPECT_TRUE(CommandLine::Init(first.argc(), first.argv()));
  const ParsedCommandLine second({"--second"});
  // The second argument list is not even parsed, and the published pointer still leads to the
  // first.
  EXPECT_FALSE(CommandLine::Init(second.argc(), second.argv()));

  ASSERT_TRUE(CommandLine::InitializedForCurrentProcess());
  const CommandLine* current = CommandLine::ForCurrentProcess();
  ASSERT_NE(nullptr, current);
  EXPECT_TRUE(current->HasSwitch("first"));
  EXPECT_FALSE(current->HasSwitch("second"));
}

// Readers racing with the initialisation see no command line or the whole
// one; of two initialisers exactly one wins.
TEST(CommandLineTest, ConcurrentInitAndReaders) {
  // Each list has exactly one of "a" and "b". A reader that finds both or neither has therefore
  // seen a mixed or incomplete command line, which is what the equality test below detects.
  const ParsedCommandLine a({"--a", "--shared=a"});
  const ParsedCommandLine b({"--b", "--shared=b"});
  std::atomic<int> wins{0};
  std::atomic<bool> torn{false};

  std::vector<std::thread> threads;
  for (int i = 0; i < 2; ++i) {
    threads.emplace_back([&] {
      for (int n = 0; n < 1000; ++n) {
        const CommandLine* current = CommandLine::ForCurrentProcess();
        if (current && current->HasSwitch("a") == current->HasSwitch("b")) {
          torn = true;
        }
      }
    });
  }
  // Init's bool adds 1 for the call that made the command line and 0 for the other, so the sum
  // counts the winners.
  threads.emplace_back([&] { wins += CommandLine::Init(a.argc(), a.argv()); });
  threads.emplace_back([&] { wins += CommandLine::Init(b.argc(), b.argv()); });
  for (std::thread& thread : threads) {
    thread.join();
  }

  EXPECT_EQ(1, wins);
  EXPECT_FALSE(torn);
  const CommandLine* current = CommandLine::ForCurrentProcess();
  ASSERT_NE(nullptr, current);
  // "shared" must come from the same list as the switch that is present: "a" goes with
  // "--shared=a".
  EXPECT_EQ(current->HasSwitch("a") ? "a" : "b",
            current->GetSwitchValueASCII("shared"));
}

}  // namespace
}  // namespace base
