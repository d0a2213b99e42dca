// Test readers of the Core Animation transactions that the stand-in
// recorded.

#ifndef PLATFORM_TESTING_TRANSACTIONS_H_
#define PLATFORM_TESTING_TRANSACTIONS_H_

#include <stddef.h>

#include <thread>
#include <vector>

namespace platform_testing {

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

// The transactions committed since the process started (or since
// ClearTransactions), in commit order, on all threads; only the last
// kMaxRecordedTransactions of them.
std::vector<TransactionRecord> CommittedTransactions();
// Commits made on a thread with no open transaction.
size_t UnmatchedCommits();
// Transactions begun and not yet committed, on all threads.
size_t OpenTransactions();
// Forgets the committed transactions and the unmatched commits.
void ClearTransactions();

}  // namespace platform_testing

#endif  // PLATFORM_TESTING_TRANSACTIONS_H_
