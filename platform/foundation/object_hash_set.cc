#include "platform/foundation/object_hash_set.h"

#include <stdint.h>

#include <utility>

namespace {

constexpr int kInitialShift = 3;

}  // namespace

size_t ObjectHashSet::Home(NSUInteger hash) const {
  // Fibonacci hashing: pointer hashes have their low bits all equal, so
  // the slot comes from the product's high bits.
  return static_cast<size_t>(
      (static_cast<uint64_t>(hash) * UINT64_C(0x9E3779B97F4A7C15)) >>
      (64 - shift_));
}

size_t ObjectHashSet::Probe(const NSObject* object, NSUInteger hash) const {
  const size_t mask = slots_.size() - 1;
  for (size_t i = Home(hash);; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (!slot.member || (slot.hash == hash && slot.member->isEqual(object))) {
      return i;
    }
  }
}

NSObject* ObjectHashSet::Find(const NSObject* object) const {
  if (size_ == 0) {
    return nullptr;
  }
  return slots_[Probe(object, object->hash())].member.get();
}

bool ObjectHashSet::Insert(NSObject* object) {
  const NSUInteger hash = object->hash();
  if (!slots_.empty()) {
    size_t i = Probe(object, hash);
    if (slots_[i].member) {
      return false;
    }
    if ((size_ + 1) * 2 <= slots_.size()) {
      slots_[i] = Slot{
          hash, ScopedTypeRef<NSObject*>(object, OwnershipPolicy::kRetain)};
      ++size_;
      return true;
    }
  }
  Grow();
  slots_[Probe(object, hash)] =
      Slot{hash, ScopedTypeRef<NSObject*>(object, OwnershipPolicy::kRetain)};
  ++size_;
  return true;
}

ScopedTypeRef<NSObject*> ObjectHashSet::Erase(const NSObject* object) {
  if (size_ == 0) {
    return {};
  }
  const size_t mask = slots_.size() - 1;
  size_t hole = Probe(object, object->hash());
  ScopedTypeRef<NSObject*> removed = std::move(slots_[hole].member);
  if (!removed) {
    return removed;
  }
  --size_;
  // Backward shift: a later member of the run whose home is not between the
  // hole and itself moves into the hole, so that no probe meets an empty
  // slot before the member it looks for.
  for (size_t i = (hole + 1) & mask; slots_[i].member; i = (i + 1) & mask) {
    const size_t home = Home(slots_[i].hash);
    const bool stays =
        hole <= i ? (hole < home && home <= i) : (hole < home || home <= i);
    if (!stays) {
      slots_[hole] = std::move(slots_[i]);
      hole = i;
    }
  }
  return removed;
}

void ObjectHashSet::Grow() {
  std::vector<Slot> old = std::move(slots_);
  shift_ = old.empty() ? kInitialShift : shift_ + 1;
  slots_ = std::vector<Slot>(size_t{1} << shift_);
  const size_t mask = slots_.size() - 1;
  for (Slot& slot : old) {
    if (slot.member) {
      size_t i = Home(slot.hash);
      while (slots_[i].member) {
        i = (i + 1) & mask;
      }
      slots_[i] = std::move(slot);
    }
  }
}
