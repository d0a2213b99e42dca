// The switch-driven rules, each case in a process of its own whose arguments
// are the command line under test.

#include "engine_logging/logging_policy.h"
#include "base/testing/file_contents.h"
#include "base/testing/scoped_temp_dir.h"

#include <string>
#include <vector>

#include "engine_logging/testing/logging_child.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace logging {
namespace {

using base_testing::ReadFile;
using base_testing::ScopedTempDir;
using engine_logging_testing::ChildResult;
using engine_logging_testing::DescribeArguments;
using engine_logging_testing::RunLoggingChild;
using engine_logging_testing::ScriptWithCommandLine;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Asks the rules directly in the test process, so it holds only while nothing in that process has
// called CommandLine::Init.
TEST(LoggingPolicyTest, NoCommandLineChangesNothing) {
  EXPECT_FALSE(IsFatalOnlyLogging());
  EXPECT_EQ("debug.log", GetDefaultLogFileName());
}

// The default name, built without the file destination, so that no file is
// opened even where the name points at the root directory.
TEST(LoggingPolicyTest, DefaultLogFileNameFollowsTheSwitches) {
  const std::string v = "/data/profile";
  struct Case {
    std::vector<std::string> arguments;
    // Whether the child makes its process command line. The second and third rows pass the same
    // arguments and differ only here: without a process command line the switches have no effect.
    bool command_line;
    std::string name;
  } const cases[] = {
      {{}, true, "debug.log"},
      {{"--vesselforge", "--user-data-dir=" + v}, false, "debug.log"},
      {{"--vesselforge", "--user-data-dir=" + v}, true, v + "/debug.log"},
      {{"--vesselforge", "--user-data-dir=" + v + "/"},
       true,
       v + "//debug.log"},
      {{"--vesselforge", "--user-data-dir=relative"},
       true,
       "relative/debug.log"},
      {{"--vesselforge"}, true, "/debug.log"},
      {{"--vesselforge", "--user-data-dir"}, true, "/debug.log"},
      {{"--vesselforge", "--user-data-dir=/data/caf\xc3\xa9"},
       true,
       "/debug.log"},
      {{"--vesselforge", "--ferrolux-app", "--user-data-dir=" + v},
       true,
       "debug.log"},
      {{"--vesselforge", "--ferrolux-app", "--enable-logging",
        "--user-data-dir=" + v},
       true,
       "debug.log"},
      {{"--vesselforge", "--enable-logging", "--user-data-dir=" + v},
       true,
       v + "/debug.log"},
      {{"--user-data-dir=" + v}, true, "debug.log"},
      {{"--Vesselforge", "--user-data-dir=" + v}, true, "debug.log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(DescribeArguments(c.arguments, c.command_line));
    ScopedTempDir working_dir;
    // Destination 4 is LOG_TO_STDERR alone. A name can still be had, because
    // InitializeLogFileHandle builds the default one before it looks at the file destination.
    ChildResult child = RunLoggingChild(
        c.arguments,
        ScriptWithCommandLine(c.command_line, "init 4 - lock append\nname\n"),
        working_dir.path());
    EXPECT_TRUE(child.ExitedNormally());
    EXPECT_EQ("init 1\nname " + c.name + "\ndone\n", child.out);
    // Together with the expected name, the empty directory shows that a name was built and no file
    // was opened for it.
    EXPECT_THAT(working_dir.List(), IsEmpty());
  }
}

// With the file destination and no name given, the messages go to the
// default file, appended to what it held; nothing else appears.
TEST(LoggingPolicyTest, DefaultLogFileReceivesTheMessages) {
  // The last row needs "--enable-logging" besides "--ferrolux-app": without it the fatal-only mode
  // would hold and the warning would not be made, so there would be no message to look for.
  struct Case {
    // A bare "--user-data-dir" is a placeholder here; the loop completes it once the temporary
    // directory exists.
    std::vector<std::string> switches;
    bool command_line;
    bool in_user_data_dir;
  } const cases[] = {
      {{}, false, false},
      {{"--vesselforge", "--user-data-dir"}, false, false},
      {{"--vesselforge", "--user-data-dir"}, true, true},
      {{"--vesselforge", "--ferrolux-app", "--enable-logging",
        "--user-data-dir"},
       true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(DescribeArguments(c.switches, c.command_line));
    ScopedTempDir working_dir;
    ScopedTempDir user_data_dir;
    std::vector<std::string> arguments = c.switches;
    // Edits the copy by reference, so the table itself keeps the bare switch.
    for (std::string& argument : arguments) {
      if (argument == "--user-data-dir") {
        argument += "=" + user_data_dir.path();
      }
    }
    const ScopedTempDir& expected_dir =
        c.in_user_data_dir ? user_data_dir : working_dir;
    const ScopedTempDir& other_dir =
        c.in_user_data_dir ? working_dir : user_data_dir;
    // Text already in the file tells appending from truncating.
    base_testing::WriteFile(expected_dir.Join("debug.log"), "earlier\n");

    ChildResult child = RunLoggingChild(
        arguments,
        ScriptWithCommandLine(
            c.command_line,
            "init 1 - lock append\nlog WARNING appended\nname\n"),
        working_dir.path());
    EXPECT_TRUE(child.ExitedNormally());
    // Without the user data directory the reported name is the relative "debug.log", which the
    // child resolves against its working directory.
    std::string name = c.in_user_data_dir ? user_data_dir.Join("debug.log")
                                          : std::string("debug.log");
    EXPECT_EQ("init 1\nmade appended\nname " + name + "\ndone\n", child.out);
    // The expression has to match the whole content, so the old line must come first and exactly
    // one message must follow it.
    EXPECT_THAT(
        ReadFile(expected_dir.Join("debug.log")),
        ::testing::MatchesRegex("earlier\n\\[WARNING .*\\] appended\n"));
    EXPECT_THAT(expected_dir.List(), ElementsAre("debug.log"));
    EXPECT_THAT(other_dir.List(), IsEmpty());
    // With the file as the only destination, standard error gets messages from LOGGING_ERROR
    // upwards; a warning lies below that.
    EXPECT_EQ("", child.err);
  }
}

// A name given at start-up is used as it stands, whatever the switches say.
TEST(LoggingPolicyTest, StartUpNameWinsOverBothDefaults) {
  for (bool vesselforge : {false, true}) {
    SCOPED_TRACE(vesselforge ? "vesselforge" : "no switches");
    ScopedTempDir working_dir;
    ScopedTempDir user_data_dir;
    ScopedTempDir given_dir;
    const std::string given = given_dir.Join("given.log");
    std::vector<std::string> arguments;
    if (vesselforge) {
      arguments = {"--vesselforge", "--user-data-dir=" + user_data_dir.path()};
    }
    // The given file does not exist yet. InitLogging stores the given name before the deletion
    // step, so unlink is not pointed at a default name, and its result is ignored, so a missing
    // file does not stop the start-up.
    ChildResult child =
        RunLoggingChild(arguments,
                        "command-line\ninit 1 " + given +
                            " nolock delete\nlog WARNING given\nname\n",
                        working_dir.path());
    EXPECT_TRUE(child.ExitedNormally());
    EXPECT_EQ("init 1\nmade given\nname " + given + "\ndone\n", child.out);
    EXPECT_THAT(ReadFile(given), HasSubstr("] given\n"));
    // Either default would have left a "debug.log" in one of these two directories.
    EXPECT_THAT(working_dir.List(), IsEmpty());
    EXPECT_THAT(user_data_dir.List(), IsEmpty());
  }
}

// "ferrolux-app" without "enable-logging" makes "FATAL" messages only; the
// fatal message still reaches standard error and the file, then ends the
// process. Other combinations behave as if no switch were given.
TEST(LoggingPolicyTest, FatalOnlyMode) {
  struct Case {
    std::vector<std::string> arguments;
    bool command_line;
    // True only where the command line exists, has "ferrolux-app" and lacks "enable-logging". The
    // last row differs from the second just in case, which is enough to miss the switch.
    bool fatal_only;
  } const cases[] = {
      {{}, true, false},
      {{"--ferrolux-app"}, true, true},
      {{"--ferrolux-app", "--vesselforge"}, true, true},
      {{"--ferrolux-app"}, false, false},
      {{"--ferrolux-app", "--enable-logging"}, true, false},
      {{"--enable-logging"}, true, false},
      {{"--Ferrolux-app"}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(DescribeArguments(c.arguments, c.command_line));
    ScopedTempDir working_dir;
    ScopedTempDir log_dir;
    // The log lies outside the working directory, so that a stray default "debug.log" would show
    // up in the final check.
    const std::string log = log_dir.Join("log");
    // "should n" asks ShouldCreateLogMessage about severity n, from -1 (verbose level 1) to 3
    // ("FATAL").
    ChildResult child = RunLoggingChild(
        c.arguments,
        ScriptWithCommandLine(
            c.command_line,
            "init 1 " + log +
                " lock append\n"
                "should -1\nshould 0\nshould 1\nshould 2\nshould 3\n"
                "log INFO info\nlog ERROR error\nlog FATAL fatal\n"),
        working_dir.path());

    const char* made = c.fatal_only ? "0" : "1";
    // Severity -1 gives 0 in both modes, as it is below the initial minimum level, and severity 3
    // gives 1 in both. Only 0 to 2 depend on the mode. No "done" line is expected, because the
    // fatal message ends the child before its script does.
    EXPECT_EQ(
        std::string("init 1\nshould -1 0\n") + "should 0 " + made +
            "\nshould 1 " + made + "\nshould 2 " + made + "\nshould 3 1\n" +
            (c.fatal_only ? "" : "made info\nmade error\n") + "made fatal\n",
        child.out);
    EXPECT_TRUE(child.Aborted());

    // With only the file destination, "ERROR" and "FATAL" also go to
    // standard error.
    const std::string file = ReadFile(log);
    EXPECT_THAT(child.err, HasSubstr("] fatal\n"));
    // The text is in the file despite the abort because WriteToLogFile flushes the stream after
    // each message, and LogMessage aborts only after the destinations are served.
    EXPECT_THAT(file, HasSubstr("] fatal\n"));
    if (c.fatal_only) {
      EXPECT_THAT(child.err, Not(HasSubstr("] error\n")));
      EXPECT_THAT(file, Not(HasSubstr("] error\n")));
      EXPECT_THAT(file, Not(HasSubstr("] info\n")));
    } else {
      EXPECT_THAT(child.err, HasSubstr("] error\n"));
      EXPECT_THAT(file, HasSubstr("] error\n"));
      EXPECT_THAT(file, HasSubstr("] info\n"));
    }
    // Holds in both modes for different reasons: in the fatal-only mode the message is not made,
    // and otherwise "INFO" is too low for standard error when only the file is set.
    EXPECT_THAT(child.err, Not(HasSubstr("] info\n")));
    EXPECT_THAT(working_dir.List(), IsEmpty());
  }
}

// A message below "FATAL" that reaches the writer in the fatal-only mode goes
// to the file and never to standard error.
TEST(LoggingPolicyTest, WriterKeepsStandardErrorForFatalOnly) {
  for (bool fatal_only : {true, false}) {
    SCOPED_TRACE(fatal_only ? "ferrolux-app" : "no switches");
    ScopedTempDir working_dir;
    ScopedTempDir log_dir;
    const std::string log = log_dir.Join("log");
    std::vector<std::string> arguments;
    if (fatal_only) {
      arguments = {"--ferrolux-app"};
    }
    // Destination 5 is the file plus standard error, so without the switch both messages go to
    // both places. The script says "write" rather than "log" because a logging statement would
    // drop these severities in the fatal-only mode before the writer saw them.
    ChildResult child =
        RunLoggingChild(arguments,
                        "command-line\ninit 5 " + log +
                            " lock append\nwrite 1 warning\nwrite 2 error\n",
                        working_dir.path());
    EXPECT_TRUE(child.ExitedNormally());
    const std::string file = ReadFile(log);
    // The file step has no severity test of its own, so both messages are expected there in either
    // mode.
    EXPECT_THAT(file, HasSubstr("] warning\n"));
    EXPECT_THAT(file, HasSubstr("] error\n"));
    if (fatal_only) {
      // Even "ERROR" stays out: ShouldWriteToStderr applies the fatal-only rule before it looks at
      // the destination flags.
      EXPECT_EQ("", child.err);
    } else {
      EXPECT_THAT(child.err, HasSubstr("] warning\n"));
      EXPECT_THAT(child.err, HasSubstr("] error\n"));
    }
  }
}

}  // namespace
}  // namespace logging
