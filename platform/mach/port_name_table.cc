/*
 * Implements a process's table of port names, with a SOCK_SEQPACKET socket pair standing for each
 * port it allocates: the receive end sits in a PortReceiver, and the send end is the descriptor
 * that send rights share. A name picks a slot in entries_, and names_by_object_ leads from a
 * port's device and inode back to its name, so that arriving send rights for one port gather under
 * one name. Rights leave through CopyInLocked, which must be followed by FinishLocked or
 * CancelLocked, and arrive through Inspect and then CopyOutLocked. One mutex guards the table;
 * methods ending in Locked, and the helpers that take an Entry, expect the caller to hold it. The
 * hook for destroyed ports runs after the mutex is released.
 */
#include "platform/mach/port_name_table.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "base/no_destructor.h"

namespace platform_mach {

namespace {

// A name is (slot index << 8) | generation. Generations stay 3 modulo 4, as
// on the platform, and advance by 4 each time a slot is freed.
// As many names of send and receive rights as may come and go again without
// allocating.
constexpr size_t kMaxSpareNameNodes = 64;

// The low 8 bits of a name hold the generation. Starting at 3 and stepping by 4, it runs 3, 7, ...
// 255 and wraps back to 3, so a stale name can match its slot again after 64 releases.
constexpr uint32_t kGenerationMask = 0xff;
constexpr uint32_t kFirstGeneration = 3;
constexpr uint32_t kGenerationStep = 4;
constexpr uint32_t kIndexShift = 8;
// The last index whose names cannot collide with MACH_PORT_DEAD.
constexpr uint32_t kMaxIndex = (1u << 24) - 2;

// For example, index 5 with generation 3 gives 0x503, and 0x507 once the slot has been freed and
// reused. The index must not exceed kMaxIndex, because index 0xffffff with generation 0xff would
// equal MACH_PORT_DEAD.
constexpr mach_port_name_t MakeName(uint32_t index, uint32_t generation) {
  return (index << kIndexShift) | generation;
}

// Tells the dispositions that take a reference from the sender's name, and so need in_flight
// accounting, from those that leave it unchanged. MOVE_RECEIVE is absent because CopyInLocked
// refuses it.
bool IsMove(mach_msg_type_name_t disposition) {
  return disposition == MACH_MSG_TYPE_MOVE_SEND ||
         disposition == MACH_MSG_TYPE_MOVE_SEND_ONCE;
}

constexpr uint32_t kTaskSelfIndex = 1;
constexpr uint32_t kBootstrapIndex = 2;
// The public constants must match what the constructor puts in slots 1 and 2: 0x103 and 0x203.
static_assert(PortNameTable::kTaskSelfName ==
              MakeName(kTaskSelfIndex, kFirstGeneration));
static_assert(PortNameTable::kBootstrapName ==
              MakeName(kBootstrapIndex, kFirstGeneration));

}  // namespace

// Descriptors duplicated from one another report the same device and inode, which is what lets two
// arrivals of one port be recognized as the same. On failure *id is left untouched.
bool GetObjectId(int fd, ObjectId* id) {
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    return false;
  }
  id->device = st.st_dev;
  id->inode = st.st_ino;
  return true;
}

bool IsPortSocket(int fd) {
  // The type tells a port's send end from the other objects that rights
  // name (files, other sockets): asked of each arriving send right that is a
  // socket, and of a send-once right when it is first sent to.
  int type = 0;
  socklen_t length = sizeof(type);
  // getsockopt fails on a descriptor that is not a socket, so a file simply yields false.
  return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 &&
         type == SOCK_SEQPACKET;
}

// The zero timeout makes this a test of the present state that does not block. A failed poll
// counts as not hung up, so an error by itself does not turn a name dead.
bool HasHungUp(int socket, short hang_up) {
  struct pollfd poll_fd = {socket, hang_up, 0};
  return poll(&poll_fd, 1, 0) == 1 && (poll_fd.revents & hang_up);
}

PortReceiver::PortReceiver(ScopedFd socket) : socket_(std::move(socket)) {}

void PortReceiver::Destroy() {
  {
    // The flag changes under the mutex so that a waiter cannot test it, miss the notification and
    // then sleep. The exchange lets the first caller through and turns later ones away, so the
    // shutdown happens once.
    std::lock_guard<std::mutex> lock(mutex_);
    if (destroyed_.exchange(true, std::memory_order_acq_rel)) {
      return;
    }
  }
  destroyed_changed_.notify_all();
  // Shutting a socket of a pair down shuts its peer down too: the send end,
  // shared by every holder of a send right, then refuses messages (EPIPE)
  // and reports POLLHUP, and receives blocked here wake with end of file.
  shutdown(socket_.get(), SHUT_RDWR);
}

// A negative timeout waits without limit, and zero just tests the flag. The predicate absorbs
// spurious wakeups, and on expiry the result is the flag's state at that moment.
bool PortReceiver::WaitForDestroy(int timeout_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto is_destroyed = [this] { return destroyed(); };
  if (timeout_ms < 0) {
    destroyed_changed_.wait(lock, is_destroyed);
    return true;
  }
  return destroyed_changed_.wait_for(
      lock, std::chrono::milliseconds(timeout_ms), is_destroyed);
}

// The table is built on first use and not destroyed at exit, so threads still running then can go
// on using it.
PortNameTable* PortNameTable::Get() {
  static NoDestructor<PortNameTable> table;
  return table.get();
}

PortNameTable::PortNameTable() {
  MutexLock lock(&mutex_);
  spare_name_nodes_.reserve(kMaxSpareNameNodes);
  // Slot 0 is created but stays empty and off the free list, so no name is made from index 0. The
  // two special slots get a type and one reference but no descriptor.
  entries_.resize(kBootstrapIndex + 1, Entry(kFirstGeneration));
  for (auto [index, special] :
       {std::pair{kTaskSelfIndex, Special::kTaskSelf},
        std::pair{kBootstrapIndex, Special::kBootstrap}}) {
    Entry& entry = entries_[index];
    entry.type = MACH_PORT_TYPE_SEND;
    entry.urefs = 1;
    entry.special = special;
  }
}

// Resolves a name without regard to visible_type(), so that FinishLocked and CancelLocked can
// still reach an entry that FindVisible would hide.
PortNameTable::Entry* PortNameTable::Find(mach_port_name_t name) {
  uint32_t index = name >> kIndexShift;
  if (index == 0 || index >= entries_.size()) {
    return nullptr;
  }
  Entry& entry = entries_[index];
  // The generation check rejects stale names: once slot 5 has moved on to generation 7, 0x503 no
  // longer resolves although the slot is in use.
  if (entry.type == MACH_PORT_TYPE_NONE ||
      entry.generation != (name & kGenerationMask)) {
    return nullptr;
  }
  return &entry;
}

PortNameTable::Entry* PortNameTable::FindVisible(mach_port_name_t name) {
  Entry* entry = Find(name);
  return entry && entry->visible_type() != MACH_PORT_TYPE_NONE ? entry
                                                               : nullptr;
}

// Checks the port before the caller looks at the type, so a send right whose port has gone is
// already reported as a dead name. The entry may therefore change type during this call.
PortNameTable::Entry* PortNameTable::FindLive(mach_port_name_t name) {
  Entry* entry = FindVisible(name);
  if (entry) {
    RefreshLiveness(entry);
  }
  return entry;
}

// Returns a name whose slot is still empty, or MACH_PORT_NULL when the table is full. The slot is
// already off the free list, so the caller must give it a type before unlocking, or it would be
// lost to reuse.
mach_port_name_t PortNameTable::NewEntry() {
  uint32_t index;
  if (!free_slots_.empty()) {
    index = free_slots_.back();
    free_slots_.pop_back();
  } else if (entries_.size() <= kMaxIndex) {
    index = static_cast<uint32_t>(entries_.size());
    entries_.push_back(Entry(kFirstGeneration));
  } else {
    return MACH_PORT_NULL;
  }
  return MakeName(index, entries_[index].generation);
}

// The name stops resolving at once, because the slot's generation advances. Resetting the entry
// also gives up its shares of the send end and the receiver, so the pointer must not be used as
// the old entry afterwards.
void PortNameTable::Release(mach_port_name_t name, Entry* entry) {
  if (entry->type & (MACH_PORT_TYPE_SEND | MACH_PORT_TYPE_RECEIVE)) {
    auto it = names_by_object_.find(entry->object);
    // The mapping is removed only if it leads to this name; one that belongs to another name for
    // the same object has to stay.
    if (it != names_by_object_.end() && it->second == name) {
      EraseObjectNameLocked(it);
    }
  }
  uint32_t generation = (entry->generation + kGenerationStep) & kGenerationMask;
  *entry = Entry(generation);
  free_slots_.push_back(name >> kIndexShift);
}

// Maps the object to the name, replacing any earlier mapping. Spare map nodes are refilled and
// reinserted, which avoids an allocation when rights come and go.
void PortNameTable::AddObjectNameLocked(const ObjectId& object,
                                        mach_port_name_t name) {
  if (spare_name_nodes_.empty()) {
    names_by_object_[object] = name;
    return;
  }
  NamesByObject::node_type node = std::move(spare_name_nodes_.back());
  spare_name_nodes_.pop_back();
  node.key() = object;
  node.mapped() = name;
  NamesByObject::insert_return_type inserted =
      names_by_object_.insert(std::move(node));
  // insert leaves an existing key's value alone, so it is overwritten here to match what the
  // operator[] path does.
  if (!inserted.inserted) {
    inserted.position->second = name;
  }
}

// Extracting the node invalidates the iterator. The node is kept for reuse unless 64 are already
// held, in which case it is freed.
void PortNameTable::EraseObjectNameLocked(NamesByObject::iterator it) {
  NamesByObject::node_type node = names_by_object_.extract(it);
  if (spare_name_nodes_.size() < kMaxSpareNameNodes) {
    spare_name_nodes_.push_back(std::move(node));
  }
}

// Answers whether the entry's descriptor is a port's send end, asking the socket at most once and
// caching the result in the entry.
bool PortNameTable::Delivers(Entry* entry) {
  if (!entry->delivers_known) {
    entry->delivers = entry->send && IsPortSocket(entry->send->get());
    entry->delivers_known = true;
  }
  return entry->delivers;
}

// Finds out about a remote port's death by polling its send end. A name that also holds the
// receive right is skipped, since its port ends through DestroyReceiveRight instead.
void PortNameTable::RefreshLiveness(Entry* entry) {
  if (!Delivers(entry) || (entry->type & MACH_PORT_TYPE_RECEIVE) ||
      !(entry->type & MACH_PORT_TYPE_SEND_RIGHTS)) {
    return;
  }
  if (HasHungUp(entry->send->get(), POLLHUP)) {
    MakeDeadName(entry);
  }
}

// Turns the name dead in place: the slot and generation stay, so the caller's name still resolves.
// User references carry over, so a name with 5 send references becomes a dead name with 5, each
// still to be released. The object mapping goes first, so a later arrival of the same object
// cannot join a dead name.
void PortNameTable::MakeDeadName(Entry* entry) {
  if (auto it = names_by_object_.find(entry->object);
      it != names_by_object_.end()) {
    EraseObjectNameLocked(it);
  }
  if (entry->type & MACH_PORT_TYPE_SEND_ONCE) {
    entry->urefs = 1;
  }
  entry->type = MACH_PORT_TYPE_DEAD_NAME;
  entry->delivers = false;
  entry->delivers_known = true;
  entry->send.reset();
  entry->receiver.reset();
}

// Ends the port, then keeps the name as a dead name if send references remain on it, or frees it
// if there are none. The caller must pass the result to NotifyPortDestroyed after unlocking.
ObjectId PortNameTable::DestroyReceiveRight(mach_port_name_t name,
                                            Entry* entry) {
  // Copied first because Release resets the entry.
  ObjectId port = entry->object;
  entry->receiver->Destroy();
  if (entry->urefs > 0) {
    MakeDeadName(entry);
  } else {
    Release(name, entry);
  }
  return port;
}

void PortNameTable::NotifyPortDestroyed(const ObjectId& port) {
  PortDestroyedHook hook;
  {
    // The hook is copied under the lock and called without it, so it can call back into the table.
    // A hook that was just replaced may therefore still be running on another thread.
    MutexLock lock(&mutex_);
    hook = port_destroyed_hook_;
  }
  if (hook) {
    hook(port);
  }
}

void PortNameTable::SetPortDestroyedHook(PortDestroyedHook hook) {
  MutexLock lock(&mutex_);
  port_destroyed_hook_ = hook;
}

// Applies a signed change to the user references of a send right or dead name. All checks come
// before the update, so a failure leaves the count as it was.
kern_return_t PortNameTable::AddUserRefs(mach_port_name_t name,
                                         Entry* entry,
                                         mach_port_type_t type,
                                         int64_t delta) {
  if (!(entry->visible_type() & type)) {
    return KERN_INVALID_RIGHT;
  }
  // Checked against available(), not urefs, so references promised to a message in flight cannot
  // be given up twice. With 2 available, a delta of -3 gives -1 and fails. The 64-bit sum keeps
  // extreme deltas from wrapping.
  const int64_t available = static_cast<int64_t>(entry->available()) + delta;
  if (available < 0) {
    return KERN_INVALID_VALUE;
  }
  // The limit applies to the whole count, including references in flight: 65535 plus 1 is refused,
  // and 65535 plus 0 passes.
  if (static_cast<int64_t>(entry->urefs) + delta > MACH_PORT_UREFS_MAX) {
    return KERN_UREFS_OVERFLOW;
  }
  // The task and bootstrap names must outlive their users' releases, so giving up their last
  // available reference is refused.
  if (available == 0 && entry->special != Special::kNone) {
    return KERN_INVALID_RIGHT;
  }
  entry->urefs = static_cast<mach_port_urefs_t>(entry->urefs + delta);
  // Tests urefs, not the available count: while a move is in flight the entry stays, and
  // FinishLocked drops it later.
  if (entry->urefs == 0) {
    DropLastReference(name, entry);
  }
  return KERN_SUCCESS;
}

// A name that also holds the receive right loses just its send bit. It keeps its slot, its send
// end and its object mapping, so a send right that comes back joins the same name.
void PortNameTable::DropLastReference(mach_port_name_t name, Entry* entry) {
  if (entry->type & MACH_PORT_TYPE_RECEIVE) {
    entry->type = MACH_PORT_TYPE_RECEIVE;
  } else {
    Release(name, entry);
  }
}

// Creates a connected pair whose packets keep message boundaries. On a failure after that, the
// ScopedFd locals close both ends.
kern_return_t PortNameTable::AllocateReceiveRight(mach_port_name_t* name) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
    return KERN_RESOURCE_SHORTAGE;
  }
  ScopedFd receive_end(ends[0]);
  ScopedFd send_end(ends[1]);
  ObjectId object;
  // The identity is taken from the send end because that is the descriptor that travels, and so
  // the one that returning rights will be matched by.
  if (!GetObjectId(send_end.get(), &object)) {
    return KERN_RESOURCE_SHORTAGE;
  }
  MutexLock lock(&mutex_);
  mach_port_name_t new_name = NewEntry();
  if (new_name == MACH_PORT_NULL) {
    return KERN_NO_SPACE;
  }
  Entry& entry = entries_[new_name >> kIndexShift];
  // The receive right itself adds no user reference, so urefs counts just the send references that
  // share the name.
  entry.type = MACH_PORT_TYPE_RECEIVE;
  entry.delivers = true;
  entry.object = object;
  entry.send = fd_pool_.Make(std::move(send_end));
  entry.receiver = std::make_shared<PortReceiver>(std::move(receive_end));
  AddObjectNameLocked(object, new_name);
  *name = new_name;
  return KERN_SUCCESS;
}

kern_return_t PortNameTable::AllocateDeadName(mach_port_name_t* name) {
  MutexLock lock(&mutex_);
  mach_port_name_t new_name = NewEntry();
  if (new_name == MACH_PORT_NULL) {
    return KERN_NO_SPACE;
  }
  Entry& entry = entries_[new_name >> kIndexShift];
  entry.type = MACH_PORT_TYPE_DEAD_NAME;
  entry.urefs = 1;
  *name = new_name;
  return KERN_SUCCESS;
}

// Gives up one reference of a send right, send-once right or dead name. The null and dead values
// succeed without touching the table.
kern_return_t PortNameTable::Deallocate(mach_port_name_t name) {
  if (!MACH_PORT_VALID(name)) {
    return KERN_SUCCESS;
  }
  MutexLock lock(&mutex_);
  Entry* entry = FindLive(name);
  if (!entry) {
    return KERN_INVALID_NAME;
  }
  // A send-once right is a single use with no count to lower, so the whole name goes.
  if (entry->visible_type() & MACH_PORT_TYPE_SEND_ONCE) {
    Release(name, entry);
    return KERN_SUCCESS;
  }
  if (entry->visible_type() & MACH_PORT_TYPE_DEAD_NAME) {
    return AddUserRefs(name, entry, MACH_PORT_TYPE_DEAD_NAME, -1);
  }
  // A name that holds only a receive right gives KERN_INVALID_RIGHT.
  return AddUserRefs(name, entry, MACH_PORT_TYPE_SEND, -1);
}

// Changes the references of one right under a name. For example, a delta of -2 on a send right
// with 5 available leaves 3, while -2 on a receive right is KERN_INVALID_VALUE.
kern_return_t PortNameTable::ModRefs(mach_port_name_t name,
                                     mach_port_right_t right,
                                     mach_port_delta_t delta) {
  if (right >= MACH_PORT_RIGHT_NUMBER) {
    return KERN_INVALID_VALUE;
  }
  if (!MACH_PORT_VALID(name)) {
    return right == MACH_PORT_RIGHT_SEND || right == MACH_PORT_RIGHT_SEND_ONCE
               ? KERN_SUCCESS
               : KERN_INVALID_NAME;
  }
  // Carries the port's identity out of the locked block, since NotifyPortDestroyed takes the same
  // mutex. Only the path that destroys a receive right gets past the block; the others return
  // inside it.
  ObjectId destroyed_port;
  {
    MutexLock lock(&mutex_);
    Entry* entry = FindLive(name);
    if (!entry) {
      return KERN_INVALID_NAME;
    }
    switch (right) {
      case MACH_PORT_RIGHT_RECEIVE:
      case MACH_PORT_RIGHT_SEND_ONCE:
        // One right, no user references: only -1 (give it up) or 0.
        if (!(entry->visible_type() & MACH_PORT_TYPE(right))) {
          return KERN_INVALID_RIGHT;
        }
        if (delta == 0) {
          return KERN_SUCCESS;
        }
        if (delta != -1) {
          return KERN_INVALID_VALUE;
        }
        if (right == MACH_PORT_RIGHT_SEND_ONCE) {
          Release(name, entry);
          return KERN_SUCCESS;
        }
        destroyed_port = DestroyReceiveRight(name, entry);
        break;
      case MACH_PORT_RIGHT_SEND:
      case MACH_PORT_RIGHT_DEAD_NAME:
        return AddUserRefs(name, entry, MACH_PORT_TYPE(right), delta);
      default:
        // No name holds a port set or a label handle.
        return KERN_INVALID_RIGHT;
    }
  }
  NotifyPortDestroyed(destroyed_port);
  return KERN_SUCCESS;
}

kern_return_t PortNameTable::GetRefs(mach_port_name_t name,
                                     mach_port_right_t right,
                                     mach_port_urefs_t* refs) {
  if (right >= MACH_PORT_RIGHT_NUMBER) {
    return KERN_INVALID_VALUE;
  }
  if (!refs) {
    return KERN_INVALID_ARGUMENT;
  }
  if (!MACH_PORT_VALID(name)) {
    if (right == MACH_PORT_RIGHT_SEND || right == MACH_PORT_RIGHT_SEND_ONCE) {
      *refs = 0;
      return KERN_SUCCESS;
    }
    return KERN_INVALID_NAME;
  }
  MutexLock lock(&mutex_);
  Entry* entry = FindLive(name);
  if (!entry) {
    return KERN_INVALID_NAME;
  }
  // A live name that lacks the right asked about is not an error: it reports 0 with KERN_SUCCESS.
  // Receive and send-once rights count as 1.
  if (!(entry->visible_type() & MACH_PORT_TYPE(right))) {
    *refs = 0;
  } else if (right == MACH_PORT_RIGHT_SEND ||
             right == MACH_PORT_RIGHT_DEAD_NAME) {
    *refs = entry->available();
  } else {
    *refs = 1;
  }
  return KERN_SUCCESS;
}

kern_return_t PortNameTable::Type(mach_port_name_t name,
                                  mach_port_type_t* type) {
  if (!type) {
    return KERN_INVALID_ARGUMENT;
  }
  if (!MACH_PORT_VALID(name)) {
    return KERN_INVALID_NAME;
  }
  MutexLock lock(&mutex_);
  Entry* entry = FindLive(name);
  if (!entry) {
    return KERN_INVALID_NAME;
  }
  *type = entry->visible_type();
  return KERN_SUCCESS;
}

// Here poly is itself a name in this table that supplies the right. Success is possible when name
// and poly are the same; the remaining branches pick the error code.
kern_return_t PortNameTable::InsertRight(mach_port_name_t name,
                                         mach_port_name_t poly,
                                         mach_msg_type_name_t disposition) {
  if (!MACH_PORT_VALID(name) || !MACH_MSG_TYPE_PORT_ANY(disposition)) {
    return KERN_INVALID_VALUE;
  }
  MutexLock lock(&mutex_);
  Entry* source = FindLive(poly);
  if (!source) {
    return KERN_INVALID_NAME;
  }
  // Making a right needs the receive right, while copying or moving one needs a right of the same
  // kind.
  mach_port_type_t needed;
  switch (disposition) {
    case MACH_MSG_TYPE_MOVE_SEND:
    case MACH_MSG_TYPE_COPY_SEND:
      needed = MACH_PORT_TYPE_SEND;
      break;
    case MACH_MSG_TYPE_MOVE_SEND_ONCE:
      needed = MACH_PORT_TYPE_SEND_ONCE;
      break;
    default:  // MAKE_SEND, MAKE_SEND_ONCE, MOVE_RECEIVE
      needed = MACH_PORT_TYPE_RECEIVE;
      break;
  }
  if (!(source->visible_type() & needed)) {
    return KERN_INVALID_RIGHT;
  }
  const bool send_once = disposition == MACH_MSG_TYPE_MAKE_SEND_ONCE ||
                         disposition == MACH_MSG_TYPE_MOVE_SEND_ONCE;
  if (name != poly) {
    if (FindVisible(name)) {
      return KERN_NAME_EXISTS;
    }
    // A send right would join the name that the port already has here; a
    // right under a name of the caller's choosing is not provided.
    return send_once || disposition == MACH_MSG_TYPE_MOVE_RECEIVE
               ? KERN_NOT_SUPPORTED
               : KERN_RIGHT_EXISTS;
  }
  switch (disposition) {
    case MACH_MSG_TYPE_MAKE_SEND:
    case MACH_MSG_TYPE_COPY_SEND:
      // Unlike an arriving right, which stays pegged at the limit, an explicit insertion reports
      // the overflow to its caller.
      if (source->urefs == MACH_PORT_UREFS_MAX) {
        return KERN_UREFS_OVERFLOW;
      }
      source->urefs++;
      source->type |= MACH_PORT_TYPE_SEND;
      return KERN_SUCCESS;
    case MACH_MSG_TYPE_MAKE_SEND_ONCE:
      // A send-once right never shares a name.
      return KERN_NAME_EXISTS;
    default:
      // Moving a right out of a name and back into it changes nothing.
      return KERN_SUCCESS;
  }
}

// The descriptor is inspected before locking, which keeps those system calls outside the mutex. If
// the port already has a name, the descriptor is not stored and closes when this returns.
mach_port_name_t PortNameTable::InsertSendRight(ScopedFd fd) {
  ArrivingRight right;
  if (!Inspect(fd.get(), &right)) {
    return MACH_PORT_NULL;
  }
  MutexLock lock(&mutex_);
  return CopyOutLocked(&fd, right);
}

// Takes *fd only when it makes a new name. When an existing name gains the reference, or the table
// is full, the descriptor stays with the caller.
mach_port_name_t PortNameTable::InsertSendRightLocked(ScopedFd* fd,
                                                      const ObjectId& object,
                                                      bool delivers) {
  auto it = names_by_object_.find(object);
  if (it != names_by_object_.end()) {
    // The pointer is used unchecked because mappings are erased when a name is released or turned
    // dead, so a mapped name resolves. It may be a name holding the receive right, which then
    // gains the send bit.
    Entry* entry = Find(it->second);
    // At the limit the new reference is dropped and the count stays pegged.
    entry->urefs =
        std::min<mach_port_urefs_t>(entry->urefs + 1, MACH_PORT_UREFS_MAX);
    entry->type |= MACH_PORT_TYPE_SEND;
    return it->second;
  }
  mach_port_name_t name = NewEntry();
  if (name == MACH_PORT_NULL) {
    return MACH_PORT_NULL;
  }
  Entry& entry = entries_[name >> kIndexShift];
  entry.type = MACH_PORT_TYPE_SEND;
  entry.urefs = 1;
  entry.delivers = delivers;
  entry.object = object;
  entry.send = fd_pool_.Make(std::move(*fd));
  AddObjectNameLocked(object, name);
  return name;
}

// Hands out a new close-on-exec descriptor that the caller owns and that is independent of the
// name's lifetime. A name without a visible send right, or with no descriptor, gives an empty
// result.
ScopedFd PortNameTable::CopySendRightDescriptor(mach_port_name_t name) {
  MutexLock lock(&mutex_);
  Entry* entry = FindVisible(name);
  if (!entry || !(entry->visible_type() & MACH_PORT_TYPE_SEND) ||
      !entry->send) {
    return ScopedFd();
  }
  // Under the lock: once it is released, a release of the name may close the
  // table's descriptor and its number may be reused for another object.
  return ScopedFd(fcntl(entry->send->get(), F_DUPFD_CLOEXEC, 0));
}

// Requires the receive right, and leaves *port unset when it returns null. The shared result keeps
// the descriptor open even if the name is released right after unlocking.
SharedFd PortNameTable::PortSendEnd(mach_port_name_t name, ObjectId* port) {
  MutexLock lock(&mutex_);
  Entry* entry = Find(name);
  if (!entry || !(entry->type & MACH_PORT_TYPE_RECEIVE)) {
    return nullptr;
  }
  *port = entry->object;
  return entry->send;
}

// Sharing ownership lets a thread go on receiving while another destroys the right: the receiver
// object outlives the entry, and the waiting thread wakes with end of file.
std::shared_ptr<PortReceiver> PortNameTable::Receiver(mach_port_name_t name) {
  MutexLock lock(&mutex_);
  Entry* entry = Find(name);
  if (!entry || !(entry->type & MACH_PORT_TYPE_RECEIVE)) {
    return nullptr;
  }
  return entry->receiver;
}

// Takes a right out of a name for a message, in two steps. A move just reserves a reference here:
// with urefs 2, in_flight becomes 1, then FinishLocked leaves urefs 1 and CancelLocked leaves 2,
// both with in_flight back at 0. A refused right returns the default CarriedRight and reserves
// nothing.
PortNameTable::CarriedRight PortNameTable::CopyInLocked(
    mach_port_name_t name,
    mach_msg_type_name_t disposition,
    bool destination) {
  CarriedRight carried;
  Entry* entry = FindVisible(name);
  if (!entry) {
    return carried;
  }
  const mach_port_type_t type = entry->visible_type();
  // A dead name can be moved or copied as if it were a send or send-once right, and travels as
  // kDeadName. It cannot serve to make new rights, since that needs the receive right.
  const bool dead = type & MACH_PORT_TYPE_DEAD_NAME;
  switch (disposition) {
    case MACH_MSG_TYPE_MOVE_SEND:
    case MACH_MSG_TYPE_COPY_SEND:
      if (!dead && !(type & MACH_PORT_TYPE_SEND)) {
        return carried;
      }
      break;
    case MACH_MSG_TYPE_MOVE_SEND_ONCE:
      if (!dead && !(type & MACH_PORT_TYPE_SEND_ONCE)) {
        return carried;
      }
      break;
    case MACH_MSG_TYPE_MAKE_SEND:
    case MACH_MSG_TYPE_MAKE_SEND_ONCE:
      if (!(type & MACH_PORT_TYPE_RECEIVE)) {
        return carried;
      }
      break;
    default:
      return carried;
  }
  if (dead) {
    carried.kind = CarriedRight::Kind::kDeadName;
  } else if (entry->send) {
    // The task and bootstrap names have no descriptor and cannot travel.
    carried.kind = CarriedRight::Kind::kRight;
    carried.fd = entry->send;
    // The socket type is asked for only when the message will be sent to this right. A right
    // merely carried in the body avoids that system call.
    if (destination) {
      carried.delivers = Delivers(entry);
    }
    // Passes on a positive answer already in the cache. False here can also mean that nobody has
    // asked yet.
    carried.known_port = entry->delivers_known && entry->delivers;
  } else {
    return carried;
  }
  // Counted after every refusal has been ruled out, so a failed copy-in leaves nothing to cancel.
  if (IsMove(disposition)) {
    ++entry->in_flight;
  }
  return carried;
}

// Completes a move once the message has gone: the reserved reference is now really removed.
// Dispositions that do not move are ignored, so callers can pass each carried right without
// sorting them.
void PortNameTable::FinishLocked(mach_port_name_t name,
                                 mach_msg_type_name_t disposition) {
  Entry* entry = Find(name);
  if (!IsMove(disposition) || !entry || entry->in_flight == 0) {
    return;
  }
  --entry->in_flight;
  if (--entry->urefs == 0) {
    DropLastReference(name, entry);
  }
}

// Returns the reserved reference when the message was not sent. urefs was not lowered by
// CopyInLocked, so clearing the reservation is enough.
void PortNameTable::CancelLocked(mach_port_name_t name,
                                 mach_msg_type_name_t disposition) {
  Entry* entry = Find(name);
  if (IsMove(disposition) && entry && entry->in_flight > 0) {
    --entry->in_flight;
  }
}

// Records a port's death without polling. Names that hold the receive right, and names already
// dead, are left alone.
void PortNameTable::MarkDeadLocked(mach_port_name_t name) {
  Entry* entry = Find(name);
  if (entry && !(entry->type & MACH_PORT_TYPE_RECEIVE) &&
      (entry->type & MACH_PORT_TYPE_SEND_RIGHTS)) {
    MakeDeadName(entry);
  }
}

// Reads what CopyOutLocked needs to know about an arriving descriptor, without touching the table.
// Returns false for a descriptor that is negative or cannot be examined.
bool PortNameTable::Inspect(int fd, ArrivingRight* right) {
  if (right->send_once) {
    // A send-once right never shares a name, so its identity is not needed,
    // and whether it delivers waits until a send needs it.
    return fd >= 0;
  }
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    return false;
  }
  right->object = ObjectId{st.st_dev, st.st_ino};
  // The mode from fstat rules out files first, sparing them the getsockopt call.
  right->delivers = S_ISSOCK(st.st_mode) && IsPortSocket(fd);
  return true;
}

// A send right joins the port's existing name where there is one, while a send-once right gets a
// fresh name and is not entered in names_by_object_. On MACH_PORT_NULL the descriptor remains in
// *fd.
mach_port_name_t PortNameTable::CopyOutLocked(ScopedFd* fd,
                                              const ArrivingRight& right) {
  if (!right.send_once) {
    return InsertSendRightLocked(fd, right.object, right.delivers);
  }
  mach_port_name_t name = NewEntry();
  if (name == MACH_PORT_NULL) {
    return MACH_PORT_NULL;
  }
  Entry& entry = entries_[name >> kIndexShift];
  entry.type = MACH_PORT_TYPE_SEND_ONCE;
  entry.urefs = 1;
  entry.delivers = right.known_port;
  // If the sender did not vouch for the port, the answer stays open and Delivers asks the socket
  // on first need.
  entry.delivers_known = right.known_port;
  entry.object = right.object;
  entry.send = fd_pool_.Make(std::move(*fd));
  return name;
}

// Leaves out the two built-in names as well as empty slots and names with no visible right. It
// scans the whole table under the lock.
size_t PortNameTable::NameCount() {
  MutexLock lock(&mutex_);
  return std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) {
    return e.visible_type() != MACH_PORT_TYPE_NONE &&
           e.special == Special::kNone;
  });
}

}  // namespace platform_mach
