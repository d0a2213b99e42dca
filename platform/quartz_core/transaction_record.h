// What the stand-in records of a committed Core Animation transaction; tests
// read the records through platform/testing/transactions.h.

#ifndef PLATFORM_QUARTZ_CORE_TRANSACTION_RECORD_H_
#define PLATFORM_QUARTZ_CORE_TRANSACTION_RECORD_H_

#include <stddef.h>

#include <thread>

// One committed transaction.
struct TransactionRecord {
  // The thread that began and committed it.
  std::thread::id thread;
  bool on_main_thread = false;
  // 1 for an outermost transaction, 2 for one begun inside it, ...
  size_t depth = 0;
  // Whether kCATransactionDisableActions was true at the commit.
  bool disables_actions = false;
  // Layer changes made on that thread while it was the innermost open
  // transaction.
  size_t layer_changes = 0;
};

// How many committed transactions the stand-in keeps: the most recent ones,
// so that a long-running program does not grow without limit. Far more than
// any test commits.
inline constexpr size_t kMaxRecordedTransactions = 4096;

#endif  // PLATFORM_QUARTZ_CORE_TRANSACTION_RECORD_H_
