#include "native/shared_memory/mapping_read_guard.h"

#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include "engine_logging/logging.h"

namespace {

// The innermost Read of each thread, null outside every guard. A pthread key
// rather than a thread_local: the handler may run on any thread, and the
// first touch of a dynamic TLS block in a dlopen'ed library may allocate,
// which a signal handler must not do; pthread_getspecific only reads.
pthread_key_t g_read_key;
uintptr_t g_page_size = 0;

// The disposition that was in place before the handler. Written once, before
// the handler is installed; afterwards only g_previous_used_up changes.
struct sigaction g_previous;
// Set when a previous handler with SA_RESETHAND has been called once: from
// then on the default action stands in for it, as the kernel would have
// reset it.
std::atomic<bool> g_previous_used_up{false};

// Replaces the pages of `read` from the one holding `address` to the end of
// its mapping with private zero pages. Only the system call: this runs in the
// handler, and the libc wrapper may be intercepted by sanitizers.
bool ZeroFrom(MappingReadGuard::Read* read, uintptr_t address) {
  const uintptr_t first = address & ~(g_page_size - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(read->begin) +
                         read->length + g_page_size - 1) &
                        ~(g_page_size - 1);
  const long result = syscall(SYS_mmap, first, end - first, read->protection,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
  if (result == -1) {
    return false;
  }
  read->repaired.store(true, std::memory_order_relaxed);
  return true;
}

// Whether the fault is a read of this thread's past the end of a guarded
// mapping's object, repaired now. The kernel reports such a read as
// BUS_ADRERR at the address read.
bool RepairGuardedRead(const siginfo_t* info) {
  if (!info || info->si_code != BUS_ADRERR) {
    return false;
  }
  const uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
  for (auto* read = static_cast<MappingReadGuard::Read*>(
           pthread_getspecific(g_read_key));
       read; read = read->outer) {
    const uintptr_t begin = reinterpret_cast<uintptr_t>(read->begin);
    if (address >= begin && address - begin < read->length) {
      return ZeroFrom(read, address);
    }
  }
  return false;
}

// Hands the signal to the disposition that was there before, as the kernel
// would have: its mask and, without SA_NODEFER, the signal itself blocked
// during the call, the arguments its SA_SIGINFO asks for; the default action
// for none. Async-signal-safe.
void PassOn(int signal, siginfo_t* info, void* context) {
  struct sigaction previous = g_previous;
  if ((previous.sa_flags & SA_RESETHAND) && g_previous_used_up.exchange(true)) {
    previous.sa_handler = SIG_DFL;
    previous.sa_flags = 0;
  }
  // A code above 0 comes from the kernel: a fault that repeats when the
  // access is retried. Others were sent by a process.
  const bool fault = info && info->si_code > 0;
  if (previous.sa_handler == SIG_IGN && !fault) {
    return;
  }
  if (previous.sa_handler == SIG_DFL || previous.sa_handler == SIG_IGN) {
    // The kernel does not let a fault be ignored either. With the default
    // action back, the retried access (or the signal raised again) ends the
    // process as if no handler had been installed.
    struct sigaction default_action = {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(signal, &default_action, nullptr);
    if (!fault) {
      raise(signal);
    }
    return;
  }
  // The mask the kernel would have set for it: the one at the signal (from
  // the context), its sa_mask, and the signal unless SA_NODEFER. Not the
  // current one: whoever called this handler (a sanitizer's dispatcher, a
  // chaining VM) may have blocked more.
  sigset_t saved;
  pthread_sigmask(SIG_SETMASK, nullptr, &saved);
  sigset_t mask =
      context ? static_cast<ucontext_t*>(context)->uc_sigmask : saved;
  sigorset(&mask, &mask, &previous.sa_mask);
  if (!(previous.sa_flags & SA_NODEFER)) {
    sigaddset(&mask, signal);
  }
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  if (previous.sa_flags & SA_SIGINFO) {
    previous.sa_sigaction(signal, info, context);
  } else {
    previous.sa_handler(signal);
  }
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

void HandleSigbus(int signal, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  if (!RepairGuardedRead(info)) {
    PassOn(signal, info, context);
  }
  errno = saved_errno;
}

// The segment's name for a log line: outside input, so bytes that are not
// printable ASCII are written as \xNN.
std::string Printable(const std::string& name) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned char c : name) {
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      text += static_cast<char>(c);
    } else {
      text += "\\x";
      text += kHex[c >> 4];
      text += kHex[c & 0xf];
    }
  }
  return text;
}

}  // namespace

void InstallMappingReadFaultHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    g_page_size = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    pthread_key_create(&g_read_key, nullptr);
    // The previous disposition is read before the handler replaces it, so
    // that a SIGBUS of another thread right after the replacement finds it.
    sigaction(SIGBUS, nullptr, &g_previous);
    struct sigaction action = {};
    action.sa_sigaction = &HandleSigbus;
    // SA_NODEFER: whether SIGBUS stays blocked while the previous handler
    // runs is that handler's choice, which PassOn applies.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, nullptr);
  });
}

MappingReadGuard::MappingReadGuard(SharedMemorySegment& segment)
    : segment_(segment) {
  read_.begin = segment.GetData();
  if (!read_.begin) {
    return;
  }
  InstallMappingReadFaultHandler();
  read_.length = static_cast<size_t>(segment.GetSize());
  read_.protection = SharedMemorySegment::kMappingProtection;
  read_.outer = static_cast<Read*>(pthread_getspecific(g_read_key));
  pthread_setspecific(g_read_key, &read_);
  // The copy's reads stay after the record is published.
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

MappingReadGuard::~MappingReadGuard() {
  if (!read_.begin) {
    return;
  }
  std::atomic_signal_fence(std::memory_order_seq_cst);
  pthread_setspecific(g_read_key, read_.outer);
  if (read_.repaired.load(std::memory_order_relaxed) && segment_.MarkShrunk()) {
    LOG(ERROR) << "Shared memory \"" << Printable(segment_.GetName())
               << "\" was shrunk below its " << segment_.GetSize()
               << " mapped bytes while being read; its bytes past the new "
                  "end read as zeros";
  }
}
