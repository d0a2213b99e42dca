// Fast enumeration: the protocol behind `for (id object in collection)`,
// with ForIn as the C++ form of that loop.

#ifndef PLATFORM_FOUNDATION_NS_FAST_ENUMERATION_H_
#define PLATFORM_FOUNDATION_NS_FAST_ENUMERATION_H_

#include <atomic>

#include "platform/foundation/ns_object.h"

// The state a collection keeps for an enumeration, as on the platform; the
// mutation counter is atomic here so that reading it races with nothing.
struct NSFastEnumerationState {
  unsigned long state = 0;
  NSObject** itemsPtr = nullptr;
  const std::atomic<unsigned long>* mutationsPtr = nullptr;
  unsigned long extra[5] = {};
};

// What the loop calls when the collection's mutation counter changed during
// the enumeration: raises NSGenericException, "*** Collection <...> was
// mutated while being enumerated.".
[[noreturn]] void objc_enumerationMutation(const NSObject* collection);

// `for (T* object : ForIn<T>(collection))` runs as the platform's loop does:
// batches from collection->countByEnumeratingWithState, and before each
// element a check of the mutation counter, which raises the mutation error
// (a C++ exception) when the collection changed. The elements are not
// retained; the collection holds them. `collection` may be nil (no
// elements).
template <typename T, typename Collection>
class ForInRange {
 public:
  explicit ForInRange(const Collection* collection) : collection_(collection) {}

  class iterator {
   public:
    explicit iterator(ForInRange* range) : range_(range) {}
    T* operator*() const {
      return static_cast<T*>(range_->state_.itemsPtr[range_->index_]);
    }
    iterator& operator++() {
      if (!range_->Next()) {
        range_ = nullptr;
      }
      return *this;
    }
    bool operator!=(const iterator& other) const {
      return range_ != other.range_;
    }

   private:
    ForInRange* range_;
  };

  // One pass only.
  iterator begin() {
    if (collection_) {
      count_ =
          collection_->countByEnumeratingWithState(&state_, buffer_, kBatch);
      if (count_ > 0) {
        mutations_ = state_.mutationsPtr->load();
      }
    }
    return iterator(Settle() ? this : nullptr);
  }
  iterator end() { return iterator(nullptr); }

 private:
  static constexpr NSUInteger kBatch = 16;

  // Moves to the next element, fetching the next batch after the last;
  // false at the end.
  bool Next() {
    if (++index_ == count_) {
      index_ = 0;
      count_ =
          collection_->countByEnumeratingWithState(&state_, buffer_, kBatch);
    }
    return Settle();
  }
  // False when there is no element; raises when the collection changed.
  bool Settle() {
    if (count_ == 0) {
      return false;
    }
    if (state_.mutationsPtr->load() != mutations_) {
      objc_enumerationMutation(collection_);
    }
    return true;
  }

  const Collection* const collection_;
  NSFastEnumerationState state_;
  NSObject* buffer_[kBatch];
  NSUInteger count_ = 0;
  NSUInteger index_ = 0;
  unsigned long mutations_ = 0;
};

template <typename T, typename Collection>
ForInRange<T, Collection> ForIn(const Collection* collection) {
  return ForInRange<T, Collection>(collection);
}

#endif  // PLATFORM_FOUNDATION_NS_FAST_ENUMERATION_H_
