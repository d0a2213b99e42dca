/*
 * Reads and clears the transaction log that GetTransactionLog returns.
 */
#include "platform/testing/transactions.h"

#include "platform/quartz_core/transaction_log.h"

namespace platform_testing {

std::vector<TransactionRecord> CommittedTransactions() {
  return GetTransactionLog()->Committed();
}

size_t UnmatchedCommits() {
  return GetTransactionLog()->UnmatchedCommits();
}

size_t OpenTransactions() {
  // A snapshot: another thread's begin or commit may change the number before the caller looks at
  // it.
  return GetTransactionLog()->open_transactions.load();
}

void ClearTransactions() {
  GetTransactionLog()->Clear();
}

}  // namespace platform_testing
