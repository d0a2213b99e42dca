// The SIGBUS guard of reads from segment mappings, with real shared-memory
// objects cut short by a writer, real threads, and processes of their own
// for every SIGBUS that must not be repaired.

#include "native/shared_memory/mapping_read_guard.h"

#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/testing/wait_until.h"
#include "engine_logging/logging.h"
#include "gtest/gtest.h"
#include "native/shared_memory/shared_memory_segment.h"
#include "native/shared_memory/testing/scoped_shm_object.h"
#include "native/shared_memory/testing/shrinking_writer.h"
#include "native/toolkit.h"

using native_testing::FirstWrongByteOfShrunkCopy;
using native_testing::ShrinkShmObject;

using base_testing::WaitUntil;
using native_testing::CountingBytes;
using native_testing::ScopedShmObject;
using native_testing::ShmObjectExists;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ADDRESS_SANITIZER_BUILD 1
#elif __has_feature(thread_sanitizer)
#define THREAD_SANITIZER_BUILD 1
#endif
#endif

namespace {

// Offsets in the tests are worked out in pages of this size. A new end such as 2 * kPage + 100
// falls inside a page, so both the partly kept page and the pages wholly past the end are covered.
constexpr size_t kPage = 4096;
constexpr uint8_t kUnwritten = 0xff;  // CountingBytes never holds it.

// Collects the engine logging's messages of the holder's life.
class ScopedLogCollector {
 public:
  // The handler is a plain function, so everything it collects sits in static members. Two
  // collectors alive at once would share one list, and the first to end would clear it.
  ScopedLogCollector() { logging::SetLogMessageHandler(&Collect); }
  ~ScopedLogCollector() {
    // The handler goes before the list is cleared, so that messages logged later do not pile up
    // for the next collector.
    logging::SetLogMessageHandler(nullptr);
    std::lock_guard lock(mutex_);
    messages_.clear();
  }

  // The messages of `severity` that contain `text`.
  int Count(int severity, const std::string& text) const {
    std::lock_guard lock(mutex_);
    int count = 0;
    for (const auto& [message_severity, message] : messages_) {
      // Adds the truth value, 1 for a match and 0 otherwise.
      count += message_severity == severity &&
               message.find(text) != std::string::npos;
    }
    return count;
  }

 private:
  static bool Collect(int severity,
                      const char*,
                      int,
                      size_t,
                      const std::string& text) {
    std::lock_guard lock(mutex_);
    messages_.emplace_back(severity, text);
    return true;
  }

  // Guards messages_, since a message may be logged on a thread other than the one that counts.
  static inline std::mutex mutex_;
  static inline std::vector<std::pair<int, std::string>> messages_;
};

std::vector<uint8_t> GuardedCopy(SharedMemorySegment& segment) {
  // Allocated and filled before the guard exists, so the guard spans just the memcpy. A byte the
  // copy skipped stays kUnwritten and cannot pass for a zero read from a repaired page.
  std::vector<uint8_t> copy(static_cast<size_t>(segment.GetSize()), kUnwritten);
  MappingReadGuard guard(segment);
  memcpy(copy.data(), segment.GetData(), copy.size());
  // The guard is destroyed before control is back with the caller, so a repair's log message is
  // already collected when the test counts.
  return copy;
}

TEST(MappingReadGuardTest, ReadsPastANewEndReadZerosAndAreLoggedOnce) {
  ScopedLogCollector log;
  ScopedShmObject shrunk("guard-shrunk", CountingBytes(8 * kPage));
  ScopedShmObject whole("guard-whole", CountingBytes(8 * kPage));
  ASSERT_TRUE(shrunk.created() && whole.created());
  auto shrunk_segment =
      OpenSharedMemorySegment(shrunk.name(), shrunk.size(), nullptr, true);
  auto whole_segment =
      OpenSharedMemorySegment(whole.name(), whole.size(), nullptr, true);
  ASSERT_TRUE(shrunk_segment && whole_segment);

  // 2 * 4096 + 100 = 8292 bytes remain. The rest of the third page reads zeros without a fault;
  // the first fault comes at offset 12288, and pages 3 to 7 are replaced from there.
  constexpr size_t kNewSize = 2 * kPage + 100;
  ASSERT_TRUE(ShrinkShmObject(shrunk.name(), kNewSize));
  // The first round takes the fault. The second reads the zero pages the mapping kept, so it must
  // give the same bytes without another message.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    std::vector<uint8_t> copy = GuardedCopy(*shrunk_segment);
    // Both sizes are the new one because the shrink was over before this copy began.
    EXPECT_EQ(std::nullopt,
              FirstWrongByteOfShrunkCopy(copy.data(), shrunk.bytes(), kNewSize,
                                         kNewSize));
    // Copied after each repair, to show that replacing pages of one mapping leaves the other
    // mapping's bytes alone.
    EXPECT_EQ(whole.bytes(), GuardedCopy(*whole_segment));
  }
  // What is left of the object is still shared with the writer.
  shrunk_segment->GetData()[10] = 0;
  {
    // A second mapping of the object sees the zero written through the first one, which it could
    // not if page 0 had become private. It is opened without unlinking, so that the name survives
    // until shrunk_segment closes.
    auto again = OpenSharedMemorySegment(shrunk.name(), kNewSize, nullptr,
                                         /*unlink_on_close=*/false);
    ASSERT_TRUE(again);
    EXPECT_EQ(0, again->GetData()[10]);
  }

  EXPECT_EQ(1, log.Count(logging::LOGGING_ERROR, shrunk.name()));
  EXPECT_EQ(0, log.Count(logging::LOGGING_ERROR, whole.name()));
  shrunk_segment.reset();
  EXPECT_FALSE(ShmObjectExists(shrunk.name()));
}

TEST(MappingReadGuardTest, OnlyTheShrunkSegmentOfSeveralThreadsReadsZeros) {
  constexpr int kThreads = 4;
  constexpr int32_t kSize = 16 * kPage;
  // 5 * 4096 + 12 = 20492 bytes stay of the 65536.
  constexpr size_t kNewSize = 5 * kPage + 12;
  constexpr int kCopiesAfterShrink = 20;
  std::vector<std::unique_ptr<ScopedShmObject>> objects;
  std::vector<int64_t> ids;
  for (int i = 0; i < kThreads; ++i) {
    objects.push_back(std::make_unique<ScopedShmObject>("guard-threads",
                                                        CountingBytes(kSize)));
    ASSERT_TRUE(objects.back()->created());
    ids.push_back(open_memory(objects.back()->c_name(), kSize));
    ASSERT_NE(0, ids.back());
  }

  std::atomic<bool> shrunk{false};
  std::atomic<int> started{0};
  // Each thread writes its own element only, and the test reads them after the joins, so no lock
  // is needed. The vector is sized up front and never grows while threads run.
  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      const std::vector<uint8_t>& frame = objects[i]->bytes();
      std::vector<uint8_t> copy(kSize);
      int copies_after = 0;
      // Runs until 20 copies have begun after the shrink, however many came before it. `counted`
      // lets a thread raise `started` once, after its first correct copy.
      for (bool counted = false; copies_after < kCopiesAfterShrink;) {
        // Read before the copy: a copy that began after the shrink.
        const bool after = shrunk.load();
        // Wipes the last round's bytes, so that a copy that wrote nothing cannot pass on old
        // contents.
        std::fill(copy.begin(), copy.end(), kUnwritten);
        // One row of kSize / 4 = 16384 pixels, 4 bytes each, covers all 65536 bytes of the
        // segment.
        update_pixels(ids[i], 0, 0, kSize / 4, 1, kSize / 4, copy.data());
        // A copy that began with `after` false may run before, during or after the shrink, so the
        // first thread passes kSize as the last argument instead of kNewSize. The other threads'
        // objects keep their size, and their copies must match the whole frame.
        std::optional<size_t> wrong =
            i == 0
                ? FirstWrongByteOfShrunkCopy(copy.data(), frame, kNewSize,
                                             after ? kNewSize : kSize)
                : FirstWrongByteOfShrunkCopy(copy.data(), frame, kSize, kSize);
        if (wrong) {
          failures[i] = "byte " + std::to_string(*wrong);
          return;
        }
        if (!counted) {
          counted = true;
          ++started;
        }
        copies_after += after;
      }
    });
  }
  // Every thread copies while the object of the first one shrinks.
  ASSERT_TRUE(WaitUntil([&] { return started.load() == kThreads; }));
  ASSERT_TRUE(ShrinkShmObject(objects[0]->name(), kNewSize));
  // Set after the shrink has returned: a thread that loads true knows its next copy starts on the
  // shortened object.
  shrunk = true;
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (int i = 0; i < kThreads; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ("", failures[i]);
    close_memory(ids[i]);
    EXPECT_FALSE(ShmObjectExists(objects[i]->name()));
  }
}

// A file mapping of two pages whose file is then cut to nothing: reading it
// raises SIGBUS (BUS_ADRERR) at `data`.
struct TruncatedMapping {
  // Leaves `data` null when any step fails; the death tests check for that and exit with a code
  // that fails them.
  TruncatedMapping() {
    const int fd = memfd_create("truncated", MFD_CLOEXEC);
    if (fd == -1 || ftruncate(fd, 2 * kPage) != 0) {
      return;
    }
    // Mapped while the file still has two pages, then cut: the mapping stays, but no page of the
    // file is left behind it.
    void* mapping =
        mmap(nullptr, 2 * kPage, PROT_READ, MAP_SHARED, fd, /*offset=*/0);
    if (mapping != MAP_FAILED && ftruncate(fd, 0) == 0) {
      data = static_cast<volatile uint8_t*>(mapping);
    }
    // The mapping holds its own reference to the file, so it outlives the descriptor.
    close(fd);
  }
  // Volatile, so that the compiler keeps a read whose value is thrown away.
  volatile uint8_t* data = nullptr;
};

// What the previous handler of a death-test process saw, as its exit code.
enum Seen : int {
  // A bit of its own keeps these codes apart from the 1 and 2 with which the test bodies exit when
  // the handler was not reached. A handler that saw everything exits with 64 + 1 + 2 + 4 = 71.
  kReached = 64,
  kSawFault = 1,    // SIGBUS, BUS_ADRERR at the faulting address
  kSawItsMask = 2,  // SIGUSR1, of its sa_mask, blocked during the call
  kSawSigbusBlocked = 4,
};
// Set just before the faulting read, and compared by the handler with the address the kernel
// reported.
volatile void* g_fault_address = nullptr;

// Ends the process from inside the handler, so the faulting read is never tried again. It uses
// _exit, which may be called in a signal handler, unlike exit.
[[noreturn]] void ExitWithWhatWasSeen(int signal, const siginfo_t* info) {
  sigset_t mask;
  // With a null set the call changes nothing and just fetches the mask in force during the
  // handler.
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  int code = kReached;
  // A plain handler gets no siginfo; for it the signal number alone decides.
  if (signal == SIGBUS && (!info || (info->si_code == BUS_ADRERR &&
                                     info->si_addr == g_fault_address))) {
    code |= kSawFault;
  }
  code |= sigismember(&mask, SIGUSR1) ? kSawItsMask : 0;
  code |= sigismember(&mask, SIGBUS) ? kSawSigbusBlocked : 0;
  _exit(code);
}

void PlainHandler(int signal) {
  ExitWithWhatWasSeen(signal, nullptr);
}

void SiginfoHandler(int signal, siginfo_t* info, void*) {
  ExitWithWhatWasSeen(signal, info);
}

// Makes the faulting page readable and returns, once; says so on stderr.
void RepairingHandler(int signal, siginfo_t* info, void*) {
  // Rounds the address down to its page: with 4096-byte pages the low 12 bits are cleared.
  const uintptr_t page =
      reinterpret_cast<uintptr_t>(info->si_addr) & ~uintptr_t{kPage - 1};
  // MAP_FIXED puts the zero page at the very address that faulted, so the read succeeds when it is
  // restarted on return.
  mmap(reinterpret_cast<void*>(page), kPage, PROT_READ,
       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
  static constexpr char kText[] = "previous handler repaired it\n";
  // Calls write because stdio must not be used in a signal handler. The size leaves out the
  // terminating null.
  static_cast<void>(write(STDERR_FILENO, kText, sizeof(kText) - 1));
}

// Installs `action` if given, else `handler`; `flags` must hold SA_SIGINFO exactly when `action`
// is used. SIGUSR1 goes into the mask as a marker, by which the handler can tell that its own
// sa_mask was applied.
void SetPrevious(void (*handler)(int),
                 void (*action)(int, siginfo_t*, void*),
                 int flags) {
  struct sigaction previous = {};
  if (action) {
    previous.sa_sigaction = action;
  } else {
    previous.sa_handler = handler;
  }
  previous.sa_flags = flags;
  sigemptyset(&previous.sa_mask);
  sigaddset(&previous.sa_mask, SIGUSR1);
  sigaction(SIGBUS, &previous, nullptr);
}

// Whether the process's SIGBUS handler is still `handler` or `action`, that
// is whether installing the guard's handler failed to take their place.
bool StillInstalled(void (*handler)(int),
                    void (*action)(int, siginfo_t*, void*)) {
  struct sigaction now;
  sigaction(SIGBUS, nullptr, &now);
  return action ? now.sa_sigaction == action : now.sa_handler == handler;
}

// A segment of a page, mapped, whose name is gone already: the processes
// that use it end without running destructors. With `shrunk`, its object is
// cut to nothing.
std::unique_ptr<SharedMemorySegment> NamelessSegment(bool shrunk = false) {
  ScopedShmObject object("guard-nameless", CountingBytes(kPage));
  auto segment = OpenSharedMemorySegment(object.name(), object.size(), nullptr,
                                         /*unlink_on_close=*/false);
  // The shrink goes by name, so it has to happen while `object` is still in scope. A failed shrink
  // gives null, so that no test runs on a whole object.
  if (segment && shrunk && !ShrinkShmObject(object.name(), 0)) {
    segment.reset();
  }
  return segment;
}

// Reads `mapping` inside a guard of an open segment of this process.
void FaultWhileGuarding(const TruncatedMapping& mapping) {
  // The guard is live, but for another mapping than the one read, so the handler has to compare
  // the address and not merely find a guard.
  std::unique_ptr<SharedMemorySegment> segment = NamelessSegment();
  MappingReadGuard guard(*segment);
  g_fault_address = const_cast<uint8_t*>(mapping.data);
  static_cast<void>(mapping.data[0]);
}

TEST(MappingReadGuardDeathTest, OtherFaultsGoToThePreviousHandlerAsInstalled) {
  // The threadsafe style runs the test binary anew for each child. The guard's handler is
  // installed once per process, so a child forked from a process that had it already could not
  // install it on top of the handler set here.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Expected codes: 71 for the first two cases, and 64 + 1 + 2 = 67 with SA_NODEFER, under which
  // SIGBUS itself stays unblocked during the call.
  const struct {
    const char* what;
    void (*handler)(int);
    void (*action)(int, siginfo_t*, void*);
    int flags;
    int seen;
  } kCases[] = {
      {"plain", &PlainHandler, nullptr, 0,
       kReached | kSawFault | kSawItsMask | kSawSigbusBlocked},
      {"siginfo", nullptr, &SiginfoHandler, SA_SIGINFO,
       kReached | kSawFault | kSawItsMask | kSawSigbusBlocked},
      {"siginfo, nodefer", nullptr, &SiginfoHandler, SA_SIGINFO | SA_NODEFER,
       kReached | kSawFault | kSawItsMask},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(
        {
          SetPrevious(c.handler, c.action, c.flags);
          InstallMappingReadFaultHandler();
          if (StillInstalled(c.handler, c.action)) {
            _exit(2);  // The previous handler would be called directly.
          }
          TruncatedMapping mapping;
          if (mapping.data) {
            FaultWhileGuarding(mapping);
          }
          _exit(1);
        },
        testing::ExitedWithCode(c.seen), "");
  }
}

TEST(MappingReadGuardDeathTest, APreviousHandlerWithResethandRunsOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        SetPrevious(nullptr, &RepairingHandler, SA_SIGINFO | SA_RESETHAND);
        InstallMappingReadFaultHandler();
        TruncatedMapping first;
        TruncatedMapping second;
        if (first.data && second.data) {
          // The previous handler repairs this fault and returns. SA_RESETHAND then has it replaced
          // by the default action, so the second fault, in a mapping not yet repaired, must kill
          // the process. Were the handler called again, the body would reach _exit(1).
          FaultWhileGuarding(first);
          FaultWhileGuarding(second);
        }
        _exit(1);
      },
      testing::KilledBySignal(SIGBUS), "previous handler repaired it");
}

TEST(MappingReadGuardDeathTest, WithoutAPreviousHandlerAFaultEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* what;
    // SIG_IGN ends the process too: the kernel does not let a fault raised by an instruction be
    // ignored.
    void (*handler)(int);
  } kCases[] = {{"default", SIG_DFL}, {"ignored", SIG_IGN}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // In a segment's own mapping, outside a guard, and in a mapping of
    // another file inside one.
    EXPECT_EXIT(
        {
          SetPrevious(c.handler, nullptr, 0);
          std::unique_ptr<SharedMemorySegment> segment =
              NamelessSegment(/*shrunk=*/true);
          if (segment) {
            // Opening the segment installed the guard's handler, after SetPrevious, so this
            // disposition is the saved one. The address lies in a segment, but no guard is alive,
            // so nothing is repaired.
            static_cast<void>(
                static_cast<volatile uint8_t*>(segment->GetData())[0]);
          }
          _exit(1);
        },
        testing::KilledBySignal(SIGBUS), "");
    EXPECT_EXIT(
        {
          SetPrevious(c.handler, nullptr, 0);
          TruncatedMapping mapping;
          if (mapping.data) {
            FaultWhileGuarding(mapping);
          }
          _exit(1);
        },
        testing::KilledBySignal(SIGBUS), "");
  }
}

TEST(MappingReadGuardDeathTest, AForeignFaultEndsTheProcessAsItWouldHave) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Whatever handled SIGBUS before the guard's handler still does.
#if defined(ADDRESS_SANITIZER_BUILD)
  const auto ended = testing::ExitedWithCode(1);
  const char* const report = "AddressSanitizer: BUS";
#elif defined(THREAD_SANITIZER_BUILD)
  const auto ended = testing::ExitedWithCode(66);
  const char* const report = "ThreadSanitizer: BUS";
#else
  const auto ended = testing::KilledBySignal(SIGBUS);
  const char* const report = "";
#endif
  EXPECT_EXIT(
      {
        TruncatedMapping mapping;
        if (mapping.data) {
          // No SetPrevious here: the disposition the process started with is under test, which in
          // sanitizer builds is the sanitizer's own handler. A body that survives exits with 2, as
          // 1 is already the AddressSanitizer code.
          FaultWhileGuarding(mapping);
        }
        _exit(2);
      },
      ended, report);
}

TEST(MappingReadGuardDeathTest, AFaultOfAnotherThreadIsNotRepaired) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        SetPrevious(SIG_DFL, nullptr, 0);
        std::unique_ptr<SharedMemorySegment> segment =
            NamelessSegment(/*shrunk=*/true);
        if (segment) {
          // The guard marks this thread alone. The new thread reads the same guarded mapping, so
          // the thread is all that tells this fault from one to repair; the join keeps the guard
          // alive during the read.
          MappingReadGuard guard(*segment);
          std::thread([&] {
            static_cast<void>(
                static_cast<volatile uint8_t*>(segment->GetData())[0]);
          }).join();
        }
        _exit(1);
      },
      testing::KilledBySignal(SIGBUS), "");
}

}  // namespace
