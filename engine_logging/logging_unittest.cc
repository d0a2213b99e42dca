/*
 * Checks which messages get made, where they go and what survives failures, threads and signals.
 * Tests that can stay in this process set the settings, handler and minimum level, log through the
 * LOG and VLOG statements, then compare captured standard error or the log file. Those settings
 * outlive a single statement, so a test sets what it depends on or relies on the built-in state.
 * Cases that end the process or need their own command line send a script to a child and compare
 * its output and exit status.
 */
#include "engine_logging/logging.h"
#include "base/testing/file_contents.h"
#include "base/testing/scoped_stderr_capture.h"
#include "base/testing/scoped_temp_dir.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/testing/thread_state.h"
#include "base/testing/wait_until.h"
#include "engine_logging/testing/logging_child.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

using base_testing::ThreadSleepsInSyscall;
using base_testing::WaitUntil;

namespace logging {
namespace {

using base_testing::ReadFile;
using base_testing::ScopedStderrCapture;
using base_testing::ScopedTempDir;
using engine_logging_testing::ChildResult;
using engine_logging_testing::RunLoggingChild;
using engine_logging_testing::ScriptWithCommandLine;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::Not;

// The settings the library's load hook passes.
LoggingSettings LoadHookSettings() {
  return {LOG_NONE, "", LOCK_LOG_FILE, APPEND_TO_OLD_LOG_FILE};
}

// Only the file is a destination here, so a test that also wants standard error adds it. The
// old-file mode comes before the locking mode in the parameters, but after it in the settings.
LoggingSettings FileSettings(
    const std::string& path,
    OldFileDeletionState old_file = APPEND_TO_OLD_LOG_FILE,
    LogLockingState locking = LOCK_LOG_FILE) {
  return {LOG_TO_FILE, path, locking, old_file};
}

// A final newline adds no empty line: "a\nb\n" gives two entries and "" gives none, so the size
// can serve as a message count.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// This needs logging state that no InitLogging or SetMinLogLevel call has touched. The pattern
// must match the whole capture, so extra output fails too.
TEST(LoggingTest, BuiltInDestinationIsStandardErrorOnly) {
  EXPECT_TRUE(ShouldCreateLogMessage(LOGGING_INFO));
  EXPECT_FALSE(ShouldCreateLogMessage(LOGGING_VERBOSE));
  ScopedStderrCapture capture;
  LOG(INFO) << "before init " << 42;
  EXPECT_THAT(
      capture.Read(),
      MatchesRegex("\\[INFO [0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}"
                   ":[0-9]{2}\\.[0-9]{6}Z [0-9]+:[0-9]+ "
                   "logging_unittest\\.cc:[0-9]+\\] before init 42\n"));
  EXPECT_EQ("", GetLogFileName());
}

// The rows show two conditions that must both hold: the severity reaches the minimum, and
// something wants the message. With no destination and no handler, WARNING is refused while ERROR
// is made, yet a minimum of FATAL refuses ERROR as well. Verbose severities are negative, so a
// minimum of -2 admits -2 and refuses -3.
TEST(LoggingTest, ShouldCreateLogMessageFollowsDestinationHandlerAndMinimum) {
  ScopedTempDir dir;
  // Nothing is logged in this test, so only the presence of the handler matters, not what it
  // returns.
  const LogMessageHandlerFunction handler =
      [](int, const char*, int, size_t, const std::string&) { return true; };
  struct Case {
    LoggingDestination destination;
    bool with_handler;
    int min_level;
    int severity;
    bool made;
  } const cases[] = {
      {LOG_NONE, false, LOGGING_INFO, LOGGING_VERBOSE, false},
      {LOG_NONE, false, LOGGING_INFO, LOGGING_INFO, false},
      {LOG_NONE, false, LOGGING_INFO, LOGGING_WARNING, false},
      {LOG_NONE, false, LOGGING_INFO, LOGGING_ERROR, true},
      {LOG_NONE, false, LOGGING_INFO, LOGGING_FATAL, true},
      {LOG_NONE, true, LOGGING_INFO, LOGGING_INFO, true},
      {LOG_NONE, true, LOGGING_INFO, LOGGING_VERBOSE, false},
      {LOG_TO_STDERR, false, LOGGING_INFO, LOGGING_INFO, true},
      {LOG_TO_SYSTEM_DEBUG_LOG, false, LOGGING_INFO, LOGGING_INFO, true},
      {LOG_TO_FILE, false, LOGGING_INFO, LOGGING_WARNING, true},
      {LOG_TO_STDERR, false, LOGGING_ERROR, LOGGING_WARNING, false},
      {LOG_TO_STDERR, false, LOGGING_ERROR, LOGGING_ERROR, true},
      {LOG_NONE, false, LOGGING_FATAL, LOGGING_ERROR, false},
      {LOG_TO_STDERR, false, -2, -2, true},
      {LOG_TO_STDERR, false, -2, -3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "destination " << c.destination << " handler "
                 << c.with_handler << " min " << c.min_level << " severity "
                 << c.severity);
    LoggingSettings settings = FileSettings(dir.Join("log"));
    settings.logging_dest = c.destination;
    ASSERT_TRUE(InitLogging(settings));
    // The handler and the minimum carry over from one row to the next, so both are set every time,
    // with null removing the handler of an earlier row.
    SetLogMessageHandler(c.with_handler ? handler : nullptr);
    SetMinLogLevel(c.min_level);
    EXPECT_EQ(c.made, ShouldCreateLogMessage(c.severity));
  }
}

// A statement evaluates its operands only when its message is made.
int g_evaluations = 0;
// The count is returned so that it also shows up in the message text.
int Evaluate() {
  return ++g_evaluations;
}

// A minimum of -1 corresponds to verbose level 1. VLOG(1) is made and prints the count 1; VLOG(2)
// would need a minimum of -2, so its operand is never evaluated and the count stays at 1.
TEST(LoggingTest, VerboseLevelsFollowTheMinimumWithoutAFilter) {
  ScopedStderrCapture capture;
  SetMinLogLevel(-1);
  EXPECT_EQ(1, GetVlogLevel(__FILE__));
  VLOG(1) << "verbose one " << Evaluate();
  VLOG(2) << "verbose two " << Evaluate();
  EXPECT_EQ(1, g_evaluations);
  EXPECT_THAT(capture.Read(), HasSubstr("[VERBOSE1 "));
  EXPECT_THAT(capture.Read(), HasSubstr("] verbose one 1\n"));
  EXPECT_THAT(capture.Read(), Not(HasSubstr("verbose two")));
}

// The settings of the library's load hook: nothing below "ERROR" is made,
// "ERROR" goes to standard error and the process goes on, "FATAL" goes to
// standard error and ends it; no file appears.
TEST(LoggingTest, LoadHookSettings) {
  struct Case {
    const char* statement;
    bool made;
    const char* severity_name;
    bool ends_process;
  } const cases[] = {
      {"VLOG1", false, nullptr, false},   {"INFO", false, nullptr, false},
      {"WARNING", false, nullptr, false}, {"ERROR", true, "ERROR", false},
      {"FATAL", true, "FATAL", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    ScopedTempDir working_dir;
    // The "-" stands for an empty log path. For ERROR the child prints "init 1", "made text" and
    // "done"; for FATAL the output stops before "done", because the process has aborted by then.
    ChildResult child = RunLoggingChild(
        {}, std::string("init 0 - lock append\nlog ") + c.statement + " text\n",
        working_dir.path());
    EXPECT_EQ(c.ends_process, child.Aborted());
    EXPECT_EQ(!c.ends_process, child.ExitedNormally());
    std::string made = c.made ? "made text\n" : "";
    EXPECT_EQ("init 1\n" + made + (c.ends_process ? "" : "done\n"), child.out);
    if (c.made) {
      EXPECT_THAT(child.err, MatchesRegex(std::string("\\[") + c.severity_name +
                                          " .*\\] text\n"));
    } else {
      EXPECT_EQ("", child.err);
    }
    // The child runs in this fresh directory, so a log file created under a relative name would
    // show up here.
    EXPECT_THAT(working_dir.List(), IsEmpty());
  }
}

// The handler's parameters leave no room for test data, so its answer and its records travel
// through globals.
bool g_handler_takes = false;
std::vector<std::string> g_handled;

// A record holds the severity, 1 if the file name matches this file, the line, and the text from
// message_start on. That text leaves out the prefix but keeps the final newline.
bool RecordingHandler(int severity,
                      const char* file,
                      int line,
                      size_t message_start,
                      const std::string& str) {
  std::ostringstream record;
  record << severity << " "
         << std::string_view(file).ends_with("logging_unittest.cc") << " "
         << line << " " << str.substr(message_start);
  g_handled.push_back(record.str());
  return g_handler_takes;
}

TEST(LoggingTest, HandlerSeesMessagesFirstAndMayTakeThem) {
  for (bool takes : {true, false}) {
    SCOPED_TRACE(takes ? "takes" : "passes");
    ScopedTempDir dir;
    const std::string path = dir.Join("log");
    LoggingSettings settings = FileSettings(path);
    // With two destinations, the test can tell that a taken message reaches neither and a passed
    // one reaches both.
    settings.logging_dest |= LOG_TO_STDERR;
    ASSERT_TRUE(InitLogging(settings));
    g_handler_takes = takes;
    g_handled.clear();
    SetLogMessageHandler(RecordingHandler);

    ScopedStderrCapture capture;
    // The LOG statement must stay directly below this line, or the expected line number is wrong.
    const int line = __LINE__ + 1;
    LOG(WARNING) << "handled";
    EXPECT_THAT(g_handled, ElementsAre(std::to_string(LOGGING_WARNING) + " 1 " +
                                       std::to_string(line) + " handled\n"));
    if (takes) {
      EXPECT_EQ("", capture.Read());
      EXPECT_EQ("", ReadFile(path));
    } else {
      EXPECT_THAT(capture.Read(), HasSubstr("] handled\n"));
      EXPECT_THAT(ReadFile(path), HasSubstr("] handled\n"));
    }
    // Otherwise the recording handler would stay in place for later messages in this process.
    SetLogMessageHandler(nullptr);
  }
}

// No init command is sent, so the message would go to standard error by default. Its absence there
// shows that the handler took it, while the missing "done" and the abort show that taking it did
// not stop the process from ending.
TEST(LoggingTest, HandlerTakingAFatalMessageDoesNotKeepTheProcess) {
  ScopedTempDir working_dir;
  ChildResult child = RunLoggingChild(
      {}, "handler take\nlog FATAL last words\n", working_dir.path());
  EXPECT_TRUE(child.Aborted());
  EXPECT_EQ("made last words\nhandler last words\n", child.out);
  EXPECT_EQ("", child.err);
}

TEST(LoggingTest, StatementKeepsErrno) {
  ScopedTempDir dir;
  // Opening the file fails and sets errno inside the statement.
  EXPECT_FALSE(InitLogging(FileSettings(dir.Join("missing/log"))));
  // EDOM is a maths error that opening a file does not produce, so finding it afterwards means the
  // statement put the old value back.
  errno = EDOM;
  LOG(WARNING) << "lost";
  EXPECT_EQ(EDOM, errno);
}

TEST(LoggingTest, OldLogFileIsDeletedOrAppendedTo) {
  struct Case {
    OldFileDeletionState old_file;
    const char* expected;
  } const cases[] = {
      {DELETE_OLD_LOG_FILE, "new\n"},
      {APPEND_TO_OLD_LOG_FILE, "old\nnew\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.old_file);
    ScopedTempDir dir;
    const std::string path = dir.Join("given.log");
    base_testing::WriteFile(path, "old\n");
    ASSERT_TRUE(InitLogging(FileSettings(path, c.old_file)));
    EXPECT_EQ(path, GetLogFileName());
    LOG(WARNING) << "new";

    // Drop the prefixes.
    std::string contents;
    for (const std::string& line : Lines(ReadFile(path))) {
      size_t end = line.find("] ");
      // The line "old" has no "] " and is kept whole; a logged line loses everything up to and
      // including that separator, leaving "new".
      contents +=
          (end == std::string::npos ? line : line.substr(end + 2)) + "\n";
    }
    EXPECT_EQ(c.expected, contents);
  }
}

TEST(LoggingTest, FileThatCannotBeOpenedIsTriedAgainByTheNextMessage) {
  ScopedTempDir dir;
  const std::string path = dir.Join("later/log");
  EXPECT_FALSE(InitLogging(FileSettings(path)));
  LOG(WARNING) << "first";
  // Creating the missing parent directory is all that changes between the two messages. The first
  // is dropped rather than held back, so just one line is expected.
  ASSERT_EQ(0, mkdir(dir.Join("later").c_str(), 0700));
  LOG(WARNING) << "second";
  std::vector<std::string> lines = Lines(ReadFile(path));
  ASSERT_EQ(1u, lines.size());
  EXPECT_THAT(lines[0], HasSubstr("] second"));
}

// With LOCK_LOG_FILE a write waits for another holder of the file's lock;
// without, it does not.
TEST(LoggingTest, LockModeDecidesWhetherWritesTakeTheFileLock) {
  for (LogLockingState locking : {LOCK_LOG_FILE, DONT_LOCK_LOG_FILE}) {
    SCOPED_TRACE(locking);
    ScopedTempDir dir;
    const std::string path = dir.Join("log");
    ASSERT_TRUE(
        InitLogging(FileSettings(path, APPEND_TO_OLD_LOG_FILE, locking)));
    // flock locks belong to the open file description, so a separate open conflicts with the
    // logger's lock even within one process.
    int other = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_NE(-1, other);
    ASSERT_EQ(0, flock(other, LOCK_EX));

    std::atomic<pid_t> writer_tid{0};
    std::atomic<bool> written{false};
    std::thread writer([&] {
      // The thread id is published before logging, so the test can find this thread while it is
      // blocked. Zero means it has not started.
      writer_tid = gettid();
      LOG(WARNING) << "locked out";
      written = true;
    });
    if (locking == LOCK_LOG_FILE) {
      // Waiting until the thread really sleeps in flock gives the checks below meaning; without it
      // they could pass just because the writer had not got that far.
      EXPECT_TRUE(WaitUntil([&] {
        return writer_tid != 0 && ThreadSleepsInSyscall(writer_tid, SYS_flock);
      }));
      EXPECT_FALSE(written);
      EXPECT_EQ("", ReadFile(path));
    } else {
      // The write must finish while the other descriptor still holds the lock.
      EXPECT_TRUE(WaitUntil([&] { return written.load(); }));
    }
    // The release has to come before the join, or a writer waiting for the lock would never end.
    flock(other, LOCK_UN);
    writer.join();
    EXPECT_THAT(ReadFile(path), HasSubstr("] locked out\n"));
    // The writer let go of the lock.
    EXPECT_EQ(0, flock(other, LOCK_EX | LOCK_NB));
    close(other);
  }
}

// Every message of every thread lands in the file once and whole, also while
// another thread keeps replacing the settings.
TEST(LoggingTest, ConcurrentStatementsAndReinitialisation) {
  ScopedTempDir dir;
  const std::string path = dir.Join("log");
  ASSERT_TRUE(InitLogging(FileSettings(path)));
  constexpr int kThreads = 4;
  constexpr int kMessages = 200;
  std::atomic<bool> stop{false};

  std::thread reinitialiser([&] {
    while (!stop) {
      InitLogging(LoadHookSettings());
      // Append mode matters here: deleting the old file on each round would throw away lines the
      // test wants to examine.
      InitLogging(FileSettings(path));
    }
  });
  std::vector<std::thread> loggers;
  for (int t = 0; t < kThreads; ++t) {
    loggers.emplace_back([t] {
      for (int n = 0; n < kMessages; ++n) {
        LOG(WARNING) << "thread " << t << " message " << n;
      }
    });
  }
  for (std::thread& logger : loggers) {
    logger.join();
  }
  // The settings keep changing until the last logger has finished, so the whole run is exposed to
  // replacement.
  stop = true;
  reinitialiser.join();

  // Messages made while the destination was none are not in the file; every
  // line that is there is whole and appears once.
  std::set<std::string> seen;
  for (const std::string& line : Lines(ReadFile(path))) {
    SCOPED_TRACE(line);
    EXPECT_THAT(line, MatchesRegex("\\[WARNING .*\\] thread [0-9]+ message "
                                   "[0-9]+"));
    // The key starts at "] ", leaving out the prefix with its time. A message written twice, such
    // as "] thread 2 message 17", is then caught even if the two prefixes differ.
    EXPECT_TRUE(seen.insert(line.substr(line.find("] "))).second);
  }

  // Once the settings stay, nothing is lost.
  ASSERT_TRUE(InitLogging(FileSettings(path, DELETE_OLD_LOG_FILE)));
  for (std::thread& logger : loggers) {
    // The threads were joined above; assigning to one that is still joinable would terminate the
    // process.
    logger = std::thread([] {
      for (int n = 0; n < kMessages; ++n) {
        LOG(WARNING) << "again " << n;
      }
    });
  }
  for (std::thread& logger : loggers) {
    logger.join();
  }
  EXPECT_EQ(static_cast<size_t>(kThreads * kMessages),
            Lines(ReadFile(path)).size());
}

// Atomic because the signal handler raises it while the test thread polls it.
std::atomic<int> g_signals{0};

// Standard error gets the whole text when the write is cut short by signals,
// before any byte went out and after some did.
TEST(LoggingTest, StandardErrorGetsEveryByteDespiteSignals) {
  int pipe_fds[2];
  ASSERT_EQ(0, pipe2(pipe_fds, O_CLOEXEC));
  const int read_end = pipe_fds[0];
  const int write_end = pipe_fds[1];

  // Fill the pipe, so that the writer blocks before writing anything.
  ASSERT_EQ(0, fcntl(write_end, F_SETFL, O_NONBLOCK));
  size_t capacity = 0;
  // Large chunks fill most of the pipe, then single bytes use up whatever is left. The total is
  // the amount of filler that precedes the log line.
  for (size_t chunk : {4096, 1}) {
    const std::string filler(chunk, 'f');
    while (write(write_end, filler.data(), chunk) > 0) {
      capacity += chunk;
    }
  }
  // Blocking mode has to return, since the writer is meant to sleep inside write.
  ASSERT_EQ(0, fcntl(write_end, F_SETFL, 0));

  struct sigaction action = {};
  action.sa_handler = [](int) { ++g_signals; };
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // No SA_RESTART: blocked writes are interrupted.
  struct sigaction old_action;
  ASSERT_EQ(0, sigaction(SIGUSR1, &action, &old_action));

  // Far longer than the 16384 bytes of room made below, so the writer is still blocked after
  // filling that room.
  const std::string message = std::string(200000, 'm') + "end";
  const int saved_stderr = dup(STDERR_FILENO);
  ASSERT_NE(-1, dup2(write_end, STDERR_FILENO));
  std::atomic<pid_t> writer_tid{0};
  std::thread writer([&] {
    writer_tid = gettid();
    LOG(ERROR) << message;
  });
  EXPECT_TRUE(WaitUntil([&] { return writer_tid != 0; }));

  std::string received;
  // Signals only once the writer is asleep in write, so that the call itself is interrupted. The
  // count is the running total of signals handled, not how many to send.
  auto interrupt = [&](int count) {
    EXPECT_TRUE(WaitUntil(
        [&] { return ThreadSleepsInSyscall(writer_tid, SYS_write); }));
    pthread_kill(writer.native_handle(), SIGUSR1);
    EXPECT_TRUE(WaitUntil([&] { return g_signals >= count; }));
  };
  // Nothing written yet: the write fails with EINTR.
  interrupt(1);
  // Make room and wait until the writer has filled it: the interrupted write
  // then returns a short count.
  std::string room(16384, '\0');
  ssize_t drained = read(read_end, room.data(), room.size());
  EXPECT_GT(drained, 0);
  received.append(room.data(), std::max<ssize_t>(drained, 0));
  // Reading took filler out of the pipe, so a queue back at its full size means that the writer
  // has put part of the message in.
  EXPECT_TRUE(WaitUntil([&] {
    int queued = 0;
    ioctl(read_end, FIONREAD, &queued);
    return static_cast<size_t>(queued) == capacity;
  }));
  interrupt(2);

  // Drain the rest; the reader sees the end once every write end is closed.
  std::thread reader([&] {
    char buffer[65536];
    ssize_t n;
    while ((n = read(read_end, buffer, sizeof(buffer))) > 0) {
      received.append(buffer, static_cast<size_t>(n));
    }
  });
  writer.join();
  // Descriptor 2 is itself a write end of the pipe. It must be restored and write_end closed
  // before the reader is joined, or that join would wait for an end that never comes.
  dup2(saved_stderr, STDERR_FILENO);
  close(saved_stderr);
  close(write_end);
  reader.join();
  close(read_end);
  sigaction(SIGUSR1, &old_action, nullptr);

  ASSERT_GE(received.size(), capacity);
  // The first bytes received are the filler, so the log line begins at the pipe's capacity.
  const std::string line = received.substr(capacity);
  EXPECT_THAT(line, MatchesRegex("\\[ERROR [^]]*\\] m+end\n"));
  // The text after "] " must be the 200003 characters of the message plus a newline, 200004 in
  // all. The pattern above would accept any number of m characters, so the length is checked
  // separately.
  EXPECT_EQ(message.size() + 1, line.size() - line.find("] ") - 2);
}

// The verbose filter comes from "v" and "vmodule", and only when the process
// command line exists.
TEST(LoggingTest, VerboseFilterFromTheCommandLine) {
  struct Case {
    std::vector<std::string> arguments;
    bool command_line;
    const char* made;
  } const cases[] = {
      {{"--v=1"}, true, "made one\n"},
      {{"--v=2"}, true, "made one\nmade two\n"},
      {{"--vmodule=logging_test_child=2"}, true, "made one\nmade two\n"},
      {{"--v=2", "--vmodule=logging_test_child=1"}, true, "made one\n"},
      {{"--vmodule=other=2"}, true, ""},
      {{"--v=2"}, false, ""},
      {{"--v=2", "--ferrolux-app"}, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(
        engine_logging_testing::DescribeArguments(c.arguments, c.command_line));
    ScopedTempDir working_dir;
    ChildResult child = RunLoggingChild(
        c.arguments,
        ScriptWithCommandLine(
            c.command_line,
            "init 4 - lock append\nlog VLOG1 one\nlog VLOG2 two\n"),
        working_dir.path());
    EXPECT_TRUE(child.ExitedNormally());
    // The "made" lines come from evaluating the operands, so this checks which statements were
    // made, whatever reached the destination.
    EXPECT_EQ(std::string("init 1\n") + c.made + "done\n", child.out);
  }
}

}  // namespace
}  // namespace logging
