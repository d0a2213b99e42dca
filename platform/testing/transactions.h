// Test readers of the Core Animation transactions that the stand-in
// recorded.

#ifndef PLATFORM_TESTING_TRANSACTIONS_H_
#define PLATFORM_TESTING_TRANSACTIONS_H_

#include <stddef.h>

#include <vector>

#include "platform/quartz_core/transaction_record.h"

namespace platform_testing {

using ::kMaxRecordedTransactions;
using ::TransactionRecord;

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
