#include "platform/mach/bootstrap_namespace.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/mutex.h"
#include "base/no_destructor.h"
#include "base/thread_annotations.h"
#include "base/wait_readable.h"
#include "platform/mach/bootstrap.h"
#include "platform/mach/descriptor_passing.h"

namespace platform_mach {

namespace {

// How long a looker, or a check-in that finds the name taken, waits for the
// publishing process to answer.
constexpr int kAnswerTimeoutMs = 2000;
constexpr int kListenBacklog = 64;
// How often a withdrawal tries for the namespace's lock to remove a socket
// before it leaves the removal to a thread that waits for the lock.
constexpr int kUnlinkLockAttempts = 5;
// How long a process that ends waits for the removals still pending.
constexpr auto kExitUnlinkWait = std::chrono::seconds(2);

bool IsPlainNameByte(unsigned char c, bool first) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '-' || c == '_' || (c == '.' && !first);
}

uint64_t Fnv1a(const std::string& text, uint64_t basis) {
  uint64_t hash = basis;
  for (unsigned char c : text) {
    hash = (hash ^ c) * 0x100000001b3ull;
  }
  return hash;
}

bool FillAddress(const std::string& path, struct sockaddr_un* address) {
  if (path.size() >= sizeof(address->sun_path)) {
    return false;
  }
  memset(address, 0, sizeof(*address));
  address->sun_family = AF_UNIX;
  memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// The namespace directory of this process's user, opened, when it is a
// directory that only this user can enter; with `create`, made when missing.
ScopedFd OpenOwnDirectory(bool create) {
  const std::string path = BootstrapDirectory(geteuid());
  if (create && mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    return ScopedFd();
  }
  ScopedFd directory(
      open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st;
  if (!directory.is_valid() || fstat(directory.get(), &st) != 0 ||
      !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
      (st.st_mode & 077) != 0) {
    return ScopedFd();
  }
  return directory;
}

// Holds the namespace's exclusive lock. flock() locks belong to an open file
// description, so two threads of one process exclude each other too when each
// opened the directory itself. Any process of this user may hold it.
class DirectoryLock {
 public:
  // Waits for the lock.
  explicit DirectoryLock(int directory) : directory_(directory) {
    while (flock(directory_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  // Tries for the lock `attempts` times, a millisecond apart, and never
  // waits longer; held() tells whether it got it.
  DirectoryLock(int directory, int attempts)
      : directory_(directory), held_(false) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
      if (attempt > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      if (flock(directory_, LOCK_EX | LOCK_NB) == 0) {
        held_ = true;
        return;
      }
      if (errno != EWOULDBLOCK && errno != EINTR) {
        return;
      }
    }
  }
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  ~DirectoryLock() {
    if (held_) {
      flock(directory_, LOCK_UN);
    }
  }

  bool held() const { return held_; }

 private:
  const int directory_;
  bool held_ = true;
};

uid_t PeerUid(int socket) {
  struct ucred credentials = {};
  socklen_t length = sizeof(credentials);
  if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
    return static_cast<uid_t>(-1);
  }
  return credentials.uid;
}

// Reads the answer of a publishing process: one byte, with the port's send
// end as SCM_RIGHTS when it gives one.
ScopedFd ReadAnswer(int connection) {
  ScopedFd received;
  char byte;
  if (!WaitReadable(connection, kAnswerTimeoutMs) ||
      ReceiveWithDescriptor(connection, &byte, 1, MSG_DONTWAIT, &received) !=
          1) {
    return ScopedFd();
  }
  return received;
}

// Connects to the socket at `address` without waiting for room in its
// backlog; false, with errno, when it cannot.
bool Connect(int socket, const struct sockaddr_un& address) {
  int result;
  do {
    result = connect(socket, reinterpret_cast<const struct sockaddr*>(&address),
                     sizeof(address));
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

// Whether a live service answers at `address`: one that gives a right, or
// one that cannot answer in time (taken for live, so that a slow process
// does not lose its name).
bool AnswersAsLive(const struct sockaddr_un& address) {
  ScopedFd probe(
      socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!probe.is_valid()) {
    return true;
  }
  if (!Connect(probe.get(), address)) {
    return errno != ECONNREFUSED && errno != ENOENT;
  }
  if (!WaitReadable(probe.get(), kAnswerTimeoutMs)) {
    return true;
  }
  return ReadAnswer(probe.get()).is_valid();
}

// The services this process publishes, and the thread that answers for them.
class ServiceRegistry {
 public:
  static ServiceRegistry* Get() {
    static NoDestructor<ServiceRegistry> registry;
    return registry.get();
  }

  ServiceRegistry() : epoll_(epoll_create1(EPOLL_CLOEXEC)) {}

  kern_return_t Publish(const std::string& service,
                        int send_end,
                        const ObjectId& port) EXCLUDES(mutex_) {
    Record record;
    record.port = port;
    record.path = ServiceSocketPath(BootstrapDirectory(geteuid()), service);
    struct sockaddr_un address;
    if (!epoll_.is_valid() || !FillAddress(record.path, &address)) {
      return KERN_RESOURCE_SHORTAGE;
    }
    record.send_end.reset(fcntl(send_end, F_DUPFD_CLOEXEC, 0));
    record.listener.reset(
        socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!record.send_end.is_valid() || !record.listener.is_valid()) {
      return KERN_RESOURCE_SHORTAGE;
    }
    // An empty namespace directory may be removed by its user at any time;
    // then it is made again.
    for (int attempt = 0;; ++attempt) {
      ScopedFd directory = OpenOwnDirectory(/*create=*/true);
      if (!directory.is_valid()) {
        return BOOTSTRAP_NOT_PRIVILEGED;
      }
      DirectoryLock lock(directory.get());
      kern_return_t result = Bind(address, &record);
      if (result == KERN_INVALID_ADDRESS && attempt == 0) {
        continue;
      }
      if (result != BOOTSTRAP_SUCCESS) {
        return result == KERN_INVALID_ADDRESS ? KERN_RESOURCE_SHORTAGE : result;
      }
      return Register(std::move(record));
    }
  }

  // Withdraws what was published for `port`, or everything for null.
  //
  // Closing a listener frees its name at once: its socket refuses
  // connections, so a look-up finds no service and a check-in takes the name
  // over. Removing the socket file as well needs the namespace's lock, which
  // any process of this user can hold for as long as it likes; it is tried a
  // few times without waiting, and while it stays taken the removal is left
  // to a thread that waits for the lock (and to the next check-in of the
  // name, which takes a dead socket over).
  void Withdraw(const ObjectId* port) EXCLUDES(mutex_) {
    std::vector<Record> withdrawn;
    {
      MutexLock lock(&mutex_);
      for (auto it = records_.begin(); it != records_.end();) {
        Record& record = it->second;
        if (port && !(record.port == *port)) {
          ++it;
          continue;
        }
        epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, record.listener.get(), nullptr);
        epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, record.send_end.get(), nullptr);
        record.listener.reset();
        withdrawn.push_back(std::move(record));
        it = records_.erase(it);
      }
    }
    if (withdrawn.empty()) {
      return;
    }
    std::vector<SocketFile> files;
    for (const Record& record : withdrawn) {
      files.push_back({record.path, record.path_device, record.path_inode});
    }
    ScopedFd directory = OpenOwnDirectory(/*create=*/false);
    if (!directory.is_valid()) {
      return;
    }
    const DirectoryLock lock(directory.get(), kUnlinkLockAttempts);
    if (!lock.held()) {
      DeferRemoval(std::move(files));
      return;
    }
    for (const SocketFile& file : files) {
      file.RemoveIfUnchanged();
    }
  }

  // Waits, up to `timeout`, until the removals left to the waiting thread
  // are done: a process that ends normally takes its sockets along.
  void WaitForDeferredRemovals(std::chrono::steady_clock::duration timeout)
      EXCLUDES(mutex_) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    MutexLock lock(&mutex_);
    while (!deferred_.empty()) {
      if (!deferred_changed_.WaitUntil(&mutex_, deadline) &&
          std::chrono::steady_clock::now() >= deadline) {
        return;
      }
    }
  }

 private:
  // A service's socket as this process made it.
  struct SocketFile {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;

    // With the namespace locked: removes the socket while it is still the
    // one made, since another process may have taken the name over.
    void RemoveIfUnchanged() const {
      struct stat st;
      if (stat(path.c_str(), &st) == 0 && st.st_dev == device &&
          st.st_ino == inode) {
        unlink(path.c_str());
      }
    }
  };

  void DeferRemoval(std::vector<SocketFile> files) EXCLUDES(mutex_) {
    MutexLock lock(&mutex_);
    for (SocketFile& file : files) {
      deferred_.push_back(std::move(file));
    }
    deferred_changed_.SignalAll();
    if (!remover_started_) {
      remover_started_ = true;
      std::thread([this] { RemoveDeferred(); }).detach();
    }
  }

  // The thread that removes deferred sockets once it gets the namespace's
  // lock, for as long as it takes: never ends.
  void RemoveDeferred() EXCLUDES(mutex_) {
    for (;;) {
      std::vector<SocketFile> files;
      {
        MutexLock lock(&mutex_);
        while (deferred_.empty()) {
          deferred_changed_.Wait(&mutex_);
        }
        files = deferred_;
      }
      ScopedFd directory = OpenOwnDirectory(/*create=*/false);
      if (directory.is_valid()) {
        const DirectoryLock lock(directory.get());
        for (const SocketFile& file : files) {
          file.RemoveIfUnchanged();
        }
      }
      MutexLock lock(&mutex_);
      deferred_.erase(deferred_.begin(), deferred_.begin() + files.size());
      deferred_changed_.SignalAll();
    }
  }

  struct Record {
    ObjectId port;
    std::string path;
    dev_t path_device = 0;
    ino_t path_inode = 0;
    ScopedFd listener;
    ScopedFd send_end;
  };

  // Binds and opens the service's socket, with the directory locked.
  // KERN_INVALID_ADDRESS when the directory has gone.
  kern_return_t Bind(const struct sockaddr_un& address, Record* record) {
    const auto* bound = reinterpret_cast<const struct sockaddr*>(&address);
    if (bind(record->listener.get(), bound, sizeof(address)) != 0) {
      if (errno == ENOENT) {
        return KERN_INVALID_ADDRESS;
      }
      if (errno != EADDRINUSE) {
        return KERN_RESOURCE_SHORTAGE;
      }
      if (AnswersAsLive(address)) {
        return BOOTSTRAP_SERVICE_ACTIVE;
      }
      // Left by a process that has ended, or by a port that has died.
      unlink(record->path.c_str());
      if (bind(record->listener.get(), bound, sizeof(address)) != 0) {
        return KERN_RESOURCE_SHORTAGE;
      }
    }
    struct stat st;
    if (chmod(record->path.c_str(), 0600) != 0 ||
        stat(record->path.c_str(), &st) != 0 ||
        listen(record->listener.get(), kListenBacklog) != 0) {
      unlink(record->path.c_str());
      return KERN_RESOURCE_SHORTAGE;
    }
    record->path_device = st.st_dev;
    record->path_inode = st.st_ino;
    return BOOTSTRAP_SUCCESS;
  }

  kern_return_t Register(Record record) EXCLUDES(mutex_) {
    MutexLock lock(&mutex_);
    const uint64_t id = next_id_++;
    // The listener reports connections; the send end reports only POLLHUP,
    // once the port has died.
    struct epoll_event listener_event = {EPOLLIN, {.u64 = id << 1}};
    struct epoll_event send_end_event = {0, {.u64 = (id << 1) | 1}};
    if (epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, record.listener.get(),
                  &listener_event) != 0 ||
        epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, record.send_end.get(),
                  &send_end_event) != 0) {
      epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, record.listener.get(), nullptr);
      unlink(record.path.c_str());
      return KERN_RESOURCE_SHORTAGE;
    }
    records_.emplace(id, std::move(record));
    if (!thread_started_) {
      thread_started_ = true;
      std::thread([this] { Answer(); }).detach();
      // A process that ends normally takes its services' sockets along;
      // those of one that is killed are taken over by the next check-in.
      atexit([] {
        Get()->Withdraw(nullptr);
        Get()->WaitForDeferredRemovals(kExitUnlinkWait);
      });
    }
    return BOOTSTRAP_SUCCESS;
  }

  // The answering thread: never ends.
  void Answer() EXCLUDES(mutex_) {
    struct epoll_event events[16];
    for (;;) {
      int count = epoll_wait(epoll_.get(), events, 16, -1);
      MutexLock lock(&mutex_);
      for (int i = 0; i < count; ++i) {
        auto it = records_.find(events[i].data.u64 >> 1);
        if (it == records_.end()) {
          continue;
        }
        if (events[i].data.u64 & 1) {
          // The port died without this process destroying its receive
          // right (a peer shut it down): connections are still answered,
          // with nothing, until the receive right goes.
          epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, it->second.send_end.get(),
                    nullptr);
        } else {
          AnswerConnections(it->second);
        }
      }
    }
  }

  void AnswerConnections(const Record& record) REQUIRES(mutex_) {
    for (;;) {
      ScopedFd connection(accept4(record.listener.get(), nullptr, nullptr,
                                  SOCK_CLOEXEC | SOCK_NONBLOCK));
      if (!connection.is_valid()) {
        if (errno == EINTR || errno == ECONNABORTED) {
          continue;
        }
        return;
      }
      // Another user's process, or a dead port, gets an answer without a
      // right; closing the connection tells it so.
      if (PeerUid(connection.get()) != geteuid() ||
          HasHungUp(record.send_end.get(), POLLHUP)) {
        continue;
      }
      const char byte = 'p';
      const int send_end = record.send_end.get();
      SendWithDescriptors(connection.get(), &byte, 1, &send_end, 1,
                          MSG_DONTWAIT | MSG_NOSIGNAL);
    }
  }

  const ScopedFd epoll_;
  Mutex mutex_;
  std::unordered_map<uint64_t, Record> records_ GUARDED_BY(mutex_);
  uint64_t next_id_ GUARDED_BY(mutex_) = 1;
  bool thread_started_ GUARDED_BY(mutex_) = false;
  // Sockets withdrawn while another process held the namespace's lock, in
  // the order of their withdrawal; the removing thread takes them from the
  // front.
  std::vector<SocketFile> deferred_ GUARDED_BY(mutex_);
  CondVar deferred_changed_;
  bool remover_started_ GUARDED_BY(mutex_) = false;
};

}  // namespace

std::string BootstrapDirectory(uid_t uid) {
  if (uid == geteuid()) {
    const char* directory = getenv(kBootstrapDirectoryVariable);
    if (directory && *directory) {
      return directory;
    }
  }
  return "/tmp/mach-bootstrap." + std::to_string(uid);
}

std::string ServiceSocketPath(const std::string& directory,
                              const std::string& service) {
  std::string file;
  for (size_t i = 0; i < service.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(service[i]);
    if (IsPlainNameByte(c, i == 0)) {
      file += static_cast<char>(c);
    } else {
      char escaped[4];
      snprintf(escaped, sizeof(escaped), "%%%02X", c);
      file += escaped;
    }
  }
  std::string path = directory + "/" + file;
  if (path.size() < sizeof(sockaddr_un::sun_path)) {
    return path;
  }
  char hashed[34];
  snprintf(
      hashed, sizeof(hashed), "=%016llx%016llx",
      static_cast<unsigned long long>(Fnv1a(service, 0xcbf29ce484222325ull)),
      static_cast<unsigned long long>(Fnv1a(service, 0x84222325cbf29ce4ull)));
  return directory + "/" + hashed;
}

kern_return_t PublishService(const std::string& service,
                             int send_end,
                             const ObjectId& port) {
  return ServiceRegistry::Get()->Publish(service, send_end, port);
}

void WithdrawServices(const ObjectId& port) {
  ServiceRegistry::Get()->Withdraw(&port);
}

kern_return_t LookUpService(const std::string& directory,
                            const std::string& service,
                            ScopedFd* send_end) {
  struct stat st;
  if (lstat(directory.c_str(), &st) != 0) {
    return errno == ENOENT ? BOOTSTRAP_UNKNOWN_SERVICE
                           : BOOTSTRAP_NOT_PRIVILEGED;
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
      (st.st_mode & 077) != 0) {
    return BOOTSTRAP_NOT_PRIVILEGED;
  }
  struct sockaddr_un address;
  if (!FillAddress(ServiceSocketPath(directory, service), &address)) {
    return BOOTSTRAP_UNKNOWN_SERVICE;
  }
  ScopedFd connection(
      socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!connection.is_valid()) {
    return BOOTSTRAP_NO_MEMORY;
  }
  if (!Connect(connection.get(), address)) {
    return errno == EACCES || errno == EPERM ? BOOTSTRAP_NOT_PRIVILEGED
                                             : BOOTSTRAP_UNKNOWN_SERVICE;
  }
  if (PeerUid(connection.get()) != geteuid()) {
    return BOOTSTRAP_NOT_PRIVILEGED;
  }
  ScopedFd received = ReadAnswer(connection.get());
  if (!received.is_valid() || !IsPortSocket(received.get())) {
    return BOOTSTRAP_UNKNOWN_SERVICE;
  }
  *send_end = std::move(received);
  return BOOTSTRAP_SUCCESS;
}

}  // namespace platform_mach
