// The name table of this process: what each port name denotes. Internal to
// the platform stand-in; the system's code uses the mach_port_* calls.
//
// A name is a 32-bit number made of a slot index and a generation that
// changes each time the slot is reused, so that a stale name does not find a
// new right. It is unrelated to the descriptor behind it.
//
// The objects behind rights are descriptors:
// - a port is a Unix-domain SOCK_SEQPACKET socket pair; the receive right
//   holds the receiving end, a send right the other end, which delivers to it;
// - a send right may also name any other object the stand-in represents by a
//   descriptor (an IOSurface's memory file).
// Two send rights to one object (any descriptors of one open file) share one
// name; a send-once right always has a name of its own.

#ifndef PLATFORM_MACH_PORT_NAME_TABLE_H_
#define PLATFORM_MACH_PORT_NAME_TABLE_H_

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "base/mutex.h"
#include "base/scoped_fd.h"
#include "base/thread_annotations.h"
#include "platform/mach/kern_return.h"
#include "platform/mach/message.h"
#include "platform/mach/port.h"
#include "platform/mach/shared_fd_pool.h"

namespace platform_mach {

// What makes two descriptors one object: the open file's inode.
struct ObjectId {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const ObjectId&) const = default;
};

struct ObjectIdHash {
  size_t operator()(const ObjectId& id) const noexcept {
    return std::hash<ino_t>()(id.inode) * 31 + std::hash<dev_t>()(id.device);
  }
};

// The object behind `fd`; false when it is not an open descriptor.
bool GetObjectId(int fd, ObjectId* id);

// Whether `fd` can be the send end of a port: a SOCK_SEQPACKET socket.
bool IsPortSocket(int fd);

// Whether `socket` reports `hang_up` now, without waiting: POLLHUP on a
// port's send end once its receiving end has been shut down or closed, in
// whichever process held it; POLLRDHUP on the receiving end once a holder of
// the send end shut the port down.
bool HasHungUp(int socket, short hang_up);

// The receiving end of a port. Shared by the receive right and by receives in
// progress; the socket closes when the last of them lets go.
class PortReceiver {
 public:
  explicit PortReceiver(ScopedFd socket);
  PortReceiver(const PortReceiver&) = delete;
  PortReceiver& operator=(const PortReceiver&) = delete;

  int fd() const { return socket_.get(); }

  // Kills the port: receives blocked on it return, later ones fail at once,
  // and every sender, in any process, finds the port dead. Idempotent.
  void Destroy();
  bool destroyed() const { return destroyed_.load(std::memory_order_acquire); }

  // For a port that a holder of a send end has shut down, so that no message
  // can arrive any more: waits until Destroy() (true) or until `timeout_ms`
  // have passed (-1: no limit).
  bool WaitForDestroy(int timeout_ms);

 private:
  const ScopedFd socket_;
  std::atomic<bool> destroyed_{false};
  std::mutex mutex_;
  std::condition_variable destroyed_changed_;
};

class PortNameTable {
 public:
  // The two names every process starts with; both are pinned.
  static constexpr mach_port_name_t kTaskSelfName = 0x103;
  static constexpr mach_port_name_t kBootstrapName = 0x203;

  // The table of this process, built on first use and never destroyed.
  static PortNameTable* Get();

  PortNameTable();
  PortNameTable(const PortNameTable&) = delete;
  PortNameTable& operator=(const PortNameTable&) = delete;

  // The operations behind the mach_port_* calls, with their results.
  kern_return_t AllocateReceiveRight(mach_port_name_t* name) EXCLUDES(mutex_);
  kern_return_t AllocateDeadName(mach_port_name_t* name) EXCLUDES(mutex_);
  kern_return_t Deallocate(mach_port_name_t name) EXCLUDES(mutex_);
  kern_return_t ModRefs(mach_port_name_t name,
                        mach_port_right_t right,
                        mach_port_delta_t delta) EXCLUDES(mutex_);
  kern_return_t GetRefs(mach_port_name_t name,
                        mach_port_right_t right,
                        mach_port_urefs_t* refs) EXCLUDES(mutex_);
  kern_return_t Type(mach_port_name_t name, mach_port_type_t* type)
      EXCLUDES(mutex_);
  kern_return_t InsertRight(mach_port_name_t name,
                            mach_port_name_t poly,
                            mach_msg_type_name_t disposition) EXCLUDES(mutex_);

  // Adopts `fd` as a send right with one user reference; see
  // platform_mach_insert_send_right. MACH_PORT_NULL on failure (`fd` is then
  // closed).
  mach_port_name_t InsertSendRight(ScopedFd fd) EXCLUDES(mutex_);

  // See platform_mach_copy_send_right_descriptor.
  ScopedFd CopySendRightDescriptor(mach_port_name_t name) EXCLUDES(mutex_);

  // The names that denote something, the two pinned ones aside.
  size_t NameCount() EXCLUDES(mutex_);

  // The two pinned names never change what they denote, so no lock is
  // needed to recognise them.
  static bool IsTaskSelf(mach_port_name_t name) {
    return name == kTaskSelfName;
  }
  static bool IsBootstrap(mach_port_name_t name) {
    return name == kBootstrapName;
  }

  // The send end of the port whose receive right `name` holds, with its
  // identity; null when `name` holds no receive right.
  SharedFd PortSendEnd(mach_port_name_t name, ObjectId* port) EXCLUDES(mutex_);

  // The receiving end of the receive right of `name`, or null.
  std::shared_ptr<PortReceiver> Receiver(mach_port_name_t name)
      EXCLUDES(mutex_);

  // Called, outside the table's lock, with the send end's identity of every
  // port whose receive right this table destroys. Set once, before use.
  using PortDestroyedHook = void (*)(const ObjectId& port);
  void SetPortDestroyedHook(PortDestroyedHook hook) EXCLUDES(mutex_);

  // --- Copying rights into and out of messages (see message.cc) ---
  //
  // A send takes the table's lock to check the rights that a message
  // carries and reserve the references that it moves, hands the message to
  // the socket without the lock, and takes it again to take those
  // references or give them back, so that to every other caller the
  // message and the table change together, as the platform's copy-in does.
  Mutex* mutex() RETURN_CAPABILITY(mutex_) { return &mutex_; }

  // What a name gives a message.
  struct CarriedRight {
    enum class Kind {
      kNone,      // the name cannot give that right
      kRight,     // `fd` carries it
      kDeadName,  // the name is dead: the message carries MACH_PORT_DEAD
    };
    Kind kind = Kind::kNone;
    SharedFd fd;
    // For a destination: `fd` is a port's send end, so the right can take
    // the message (learnt from the descriptor if not known yet).
    bool delivers = false;
    // `fd` is known to be a port's send end without asking the descriptor:
    // what a message tells its receiver of a send-once right it carries.
    bool known_port = false;
  };
  // The right that `name` gives with the send disposition `disposition`
  // (MACH_MSG_TYPE_MOVE_SEND ... MAKE_SEND_ONCE), as the message's
  // destination or as a right it carries. A move reserves the
  // reference it takes (kRight or kDeadName): the name shows it no more, and
  // FinishLocked takes it once the message is sent, or CancelLocked gives it
  // back, so that the send itself runs without the table's lock and a failed
  // send leaves every name as it was.
  CarriedRight CopyInLocked(mach_port_name_t name,
                            mach_msg_type_name_t disposition,
                            bool destination) REQUIRES(mutex_);
  void FinishLocked(mach_port_name_t name, mach_msg_type_name_t disposition)
      REQUIRES(mutex_);
  void CancelLocked(mach_port_name_t name, mach_msg_type_name_t disposition)
      REQUIRES(mutex_);
  // A send found the port of `name` dead: its send or send-once right
  // becomes a dead name.
  void MarkDeadLocked(mach_port_name_t name) REQUIRES(mutex_);

  // What must be learnt of a right's descriptor, before the lock is taken,
  // to enter the right into the table.
  struct ArrivingRight {
    ObjectId object;
    bool delivers = false;
    bool send_once = false;
    // A send-once right that its message says is a port's send end. Taken
    // on trust: a peer that claims it for another object only sends its own
    // replies into what it handed over, which it could write itself.
    bool known_port = false;
  };
  // Reads what the table needs of `fd` into `right` (whose send_once and
  // known_port are set); false when it is no open descriptor. A send-once
  // right needs nothing: it delivers when its message says so, else that is
  // learnt only if it is ever sent to, and many never are (the reply rights
  // of messages that get no answer).
  static bool Inspect(int fd, ArrivingRight* right);
  // Enters a right of a received message. Takes `*fd` when the right needs
  // a new name; when it joins a name that already holds the object, `*fd`
  // stays with the caller, to be closed once the lock is released (so is any
  // descriptor that the table lets go of: nothing is closed under the lock on
  // the message paths). MACH_PORT_NULL when the table is full.
  mach_port_name_t CopyOutLocked(ScopedFd* fd, const ArrivingRight& right)
      REQUIRES(mutex_);

 private:
  enum class Special { kNone, kTaskSelf, kBootstrap };

  struct Entry {
    explicit Entry(uint32_t generation) : generation(generation) {}

    uint32_t generation;
    // MACH_PORT_TYPE_NONE while the slot is free.
    mach_port_type_t type = MACH_PORT_TYPE_NONE;
    // User references of the send right or the dead name (1 for a send-once
    // right), of which `in_flight` are reserved by sends in progress.
    mach_port_urefs_t urefs = 0;
    mach_port_urefs_t in_flight = 0;
    Special special = Special::kNone;
    // `send` is a port's send end, so messages can be sent to it; learnt
    // from the descriptor when first needed while `delivers_known` is false.
    bool delivers = false;
    bool delivers_known = true;
    // The identity of `send`; names_by_object_ maps it to this name while the
    // entry holds a send or receive right.
    ObjectId object;
    // What a send or send-once right delivers to; for a receive right, the
    // port's send end, from which send rights are made.
    SharedFd send;
    std::shared_ptr<PortReceiver> receiver;

    // The references that calls may use.
    mach_port_urefs_t available() const { return urefs - in_flight; }
    // The rights that calls see: a right whose every reference a send has
    // reserved is on its way out.
    mach_port_type_t visible_type() const {
      return available() > 0 ? type
                             : type & ~(MACH_PORT_TYPE_SEND_RIGHTS |
                                        MACH_PORT_TYPE_DEAD_NAME);
    }
  };

  // The entry of `name`, also one that shows no right while sends hold all
  // its references.
  Entry* Find(mach_port_name_t name) REQUIRES(mutex_);
  // The entry of `name` when it shows a right.
  Entry* FindVisible(mach_port_name_t name) REQUIRES(mutex_);
  // The same, with a send right whose port has died seen as the dead name it
  // has become: what the mach_port_* calls act on.
  Entry* FindLive(mach_port_name_t name) REQUIRES(mutex_);
  // A free slot's name, or MACH_PORT_NULL when the table is full.
  mach_port_name_t NewEntry() REQUIRES(mutex_);
  // Frees the slot of `name` and everything its entry holds.
  void Release(mach_port_name_t name, Entry* entry) REQUIRES(mutex_);
  // Whether `entry`'s descriptor is a port's send end, read from the
  // descriptor the first time it is needed.
  bool Delivers(Entry* entry) REQUIRES(mutex_);
  // Turns a send or send-once right whose port has died into a dead name.
  void RefreshLiveness(Entry* entry) REQUIRES(mutex_);
  void MakeDeadName(Entry* entry) REQUIRES(mutex_);
  // Returns the identity of the port's send end, for NotifyPortDestroyed.
  ObjectId DestroyReceiveRight(mach_port_name_t name, Entry* entry)
      REQUIRES(mutex_);
  // Adds `delta` to the available user references of the send right or dead
  // name (`type`) of `entry`; the right goes away at zero, once no send holds
  // a reference.
  kern_return_t AddUserRefs(mach_port_name_t name,
                            Entry* entry,
                            mach_port_type_t type,
                            int64_t delta) REQUIRES(mutex_);
  // A send right's last reference went: the receive right alone stays, or
  // the name goes.
  void DropLastReference(mach_port_name_t name, Entry* entry) REQUIRES(mutex_);
  mach_port_name_t InsertSendRightLocked(ScopedFd* fd,
                                         const ObjectId& object,
                                         bool delivers) REQUIRES(mutex_);
  void NotifyPortDestroyed(const ObjectId& port) EXCLUDES(mutex_);

  using NamesByObject =
      std::unordered_map<ObjectId, mach_port_name_t, ObjectIdHash>;
  // names_by_object_'s changes, with the node of an erased name kept for the
  // next one added, so that a right taken in allocates no node once warm.
  void AddObjectNameLocked(const ObjectId& object, mach_port_name_t name)
      REQUIRES(mutex_);
  void EraseObjectNameLocked(NamesByObject::iterator it) REQUIRES(mutex_);

  // Declared first, so that it outlives the holders in the entries.
  SharedFdPool fd_pool_;
  Mutex mutex_;
  std::vector<Entry> entries_ GUARDED_BY(mutex_);
  std::vector<uint32_t> free_slots_ GUARDED_BY(mutex_);
  NamesByObject names_by_object_ GUARDED_BY(mutex_);
  // Reserved to kMaxSpareNameNodes, so that keeping a node never allocates.
  std::vector<NamesByObject::node_type> spare_name_nodes_ GUARDED_BY(mutex_);
  PortDestroyedHook port_destroyed_hook_ GUARDED_BY(mutex_) = nullptr;
};

}  // namespace platform_mach

#endif  // PLATFORM_MACH_PORT_NAME_TABLE_H_
