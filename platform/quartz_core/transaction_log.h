// The stand-in's record of Core Animation transactions: written by
// CATransaction and the layers, read through platform/testing/transactions.h.

#ifndef PLATFORM_QUARTZ_CORE_TRANSACTION_LOG_H_
#define PLATFORM_QUARTZ_CORE_TRANSACTION_LOG_H_

#include <stddef.h>

#include <atomic>
#include <deque>
#include <vector>

#include "base/mutex.h"
#include "base/thread_annotations.h"
#include "platform/quartz_core/transaction_record.h"

// Thread-safe.
class TransactionLog {
 public:
  // Keeps the last kMaxRecordedTransactions records.
  void AddCommitted(const TransactionRecord& record);
  void AddUnmatchedCommit();
  std::vector<TransactionRecord> Committed();
  size_t UnmatchedCommits();
  void Clear();

  std::atomic<size_t> open_transactions{0};

 private:
  Mutex mutex_;
  std::deque<TransactionRecord> committed_ GUARDED_BY(mutex_);
  size_t unmatched_commits_ GUARDED_BY(mutex_) = 0;
};

// The process's log; never destroyed.
TransactionLog* GetTransactionLog();

// Counts one layer change in the innermost open transaction of this thread;
// nothing when none is open.
void NoteLayerChange();

#endif  // PLATFORM_QUARTZ_CORE_TRANSACTION_LOG_H_
