/*
 * Keeps a stack of open transactions for each thread and one process-wide log of committed ones.
 * begin pushes an entry, setValue and NoteLayerChange write to the top entry, and commit turns
 * that entry into a record, pops it and appends the record to the log. The stacks are thread-local
 * and need no lock, while the log guards its records and its unmatched count with a mutex and
 * keeps the number of open transactions in an atomic.
 */
#include "platform/quartz_core/ca_transaction.h"

#include <atomic>
#include <utility>
#include <vector>

#include "base/no_destructor.h"
#include "platform/dispatch/dispatch.h"
#include "platform/foundation/ns_number.h"
#include "platform/foundation/scoped_typeref.h"
#include "platform/quartz_core/transaction_log.h"

NSString* const kCATransactionDisableActions =
    NSString::constantString("disableActions");

namespace {

struct OpenTransaction {
  std::vector<
      std::pair<ScopedTypeRef<NSString*>, ScopedTypeRef<const NSObject*>>>
      values;
  size_t layer_changes = 0;

  // Compares keys by their text, so equal strings in different objects match. The result is
  // borrowed: the transaction keeps the reference, and it is gone after the pop.
  const NSObject* ValueForKey(const NSString* key) const {
    for (const auto& [value_key, value] : values) {
      if (value_key->isEqualToString(key)) {
        return value.get();
      }
    }
    return nullptr;
  }
};

// Only the owning thread touches its stack.
std::vector<OpenTransaction>& ThreadTransactions() {
  thread_local std::vector<OpenTransaction> transactions;
  return transactions;
}

}  // namespace

void TransactionLog::AddCommitted(const TransactionRecord& record) {
  MutexLock lock(&mutex_);
  // Makes room before the insertion, so the log never exceeds the limit: at 4096 records, the next
  // commit drops the oldest.
  if (committed_.size() == kMaxRecordedTransactions) {
    committed_.pop_front();
  }
  committed_.push_back(record);
}

void TransactionLog::AddUnmatchedCommit() {
  MutexLock lock(&mutex_);
  ++unmatched_commits_;
}

std::vector<TransactionRecord> TransactionLog::Committed() {
  MutexLock lock(&mutex_);
  // Returns a copy, so the caller can walk it without the lock while other threads commit.
  return std::vector<TransactionRecord>(committed_.begin(), committed_.end());
}

size_t TransactionLog::UnmatchedCommits() {
  MutexLock lock(&mutex_);
  return unmatched_commits_;
}

// Leaves open_transactions alone, since clearing the records closes no transaction and later
// commits still subtract from it.
void TransactionLog::Clear() {
  MutexLock lock(&mutex_);
  committed_.clear();
  unmatched_commits_ = 0;
}

TransactionLog* GetTransactionLog() {
  static NoDestructor<TransactionLog> log;
  return log.get();
}

void CATransaction::begin() {
  ThreadTransactions().emplace_back();
  GetTransactionLog()->open_transactions.fetch_add(1);
}

void CATransaction::commit() {
  std::vector<OpenTransaction>& transactions = ThreadTransactions();
  if (transactions.empty()) {
    GetTransactionLog()->AddUnmatchedCommit();
    return;
  }
  TransactionRecord record;
  record.thread = std::this_thread::get_id();
  record.on_main_thread = pthread_main_np() == 1;
  // Must be read before the pop. With two open, the inner commit records 2 and the outer one then
  // records 1.
  record.depth = transactions.size();
  // The cast gives null both for a missing key and for a value that is not an NSNumber, and either
  // counts as not disabled. Only the innermost transaction is searched, so a value set on an outer
  // one is not inherited.
  const auto* disable = dynamic_cast<const NSNumber*>(
      transactions.back().ValueForKey(kCATransactionDisableActions));
  record.disables_actions = disable && disable->boolValue();
  record.layer_changes = transactions.back().layer_changes;
  // The values are released with the transaction, before it is logged.
  transactions.pop_back();
  GetTransactionLog()->AddCommitted(record);
  // Pairs with the addition in begin. A commit on an empty stack returns before this, so the
  // unsigned total cannot wrap below zero.
  GetTransactionLog()->open_transactions.fetch_sub(1);
}

void CATransaction::setValue(const NSObject* value, NSString* key) {
  std::vector<OpenTransaction>& transactions = ThreadTransactions();
  if (transactions.empty()) {
    return;
  }
  ScopedTypeRef<const NSObject*> held(value, OwnershipPolicy::kRetain);
  auto& values = transactions.back().values;
  for (auto& [value_key, old_value] : values) {
    if (value_key->isEqualToString(key)) {
      // Replacing in place keeps each key at most once in the list. The old value is released when
      // `held` goes out of scope.
      std::swap(old_value, held);
      return;
    }
  }
  values.emplace_back(ScopedTypeRef<NSString*>(key, OwnershipPolicy::kRetain),
                      std::move(held));
}

void NoteLayerChange() {
  std::vector<OpenTransaction>& transactions = ThreadTransactions();
  if (!transactions.empty()) {
    ++transactions.back().layer_changes;
  }
}
