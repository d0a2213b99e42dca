/*
 * Drives begin, setValue and commit, and layer setters in one test, then reads the log back to
 * check depth, action flags, change counts and the limit on kept records. Records come in commit
 * order, so an inner transaction stands before the outer one that encloses it. One test uses
 * further threads to show that stacks are separate while the log is shared.
 */
#include "platform/quartz_core/ca_transaction.h"

#include <thread>

#include "gtest/gtest.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/foundation/ns_number.h"
#include "platform/foundation/scoped_typeref.h"
#include "platform/quartz_core/ca_layer.h"
#include "platform/testing/main_thread.h"
#include "platform/testing/transactions.h"

namespace {

using platform_testing::CommittedTransactions;
using platform_testing::TransactionRecord;

TEST(CATransactionTest, RecordsEachCommitWithItsDepthAndDisabledActions) {
  CATransaction::begin();
  CATransaction::begin();
  CATransaction::setValue(kCFBooleanTrue, kCATransactionDisableActions);
  CATransaction::commit();
  CATransaction::commit();

  std::vector<TransactionRecord> records = CommittedTransactions();
  ASSERT_EQ(2u, records.size());
  // The first commit closes the transaction begun last, so the first record is the inner one.
  EXPECT_EQ(2u, records[0].depth);
  EXPECT_TRUE(records[0].disables_actions);
  // The outer transaction has values of its own.
  EXPECT_EQ(1u, records[1].depth);
  EXPECT_FALSE(records[1].disables_actions);
  for (const TransactionRecord& record : records) {
    EXPECT_EQ(std::this_thread::get_id(), record.thread);
    // The flag comes from pthread_main_np, so this also states that the test body does not run on
    // the process's main thread.
    EXPECT_FALSE(record.on_main_thread);
  }
  EXPECT_EQ(0u, platform_testing::OpenTransactions());
}

TEST(CATransactionTest, LayerChangesCountInTheInnermostOpenTransaction) {
  void* pool = objc_autoreleasePoolPush();
  ScopedTypeRef<CALayer*> layer(NSObject::alloc<CALayer>(),
                                OwnershipPolicy::kAssume);
  // The setter runs with an empty stack, so the change is dropped and not carried into the
  // transaction begun next.
  layer->setBorderWidth(1.0);  // outside any transaction: not counted
  CATransaction::begin();
  layer->setContentsScale(2.0);
  CATransaction::begin();
  layer->setHidden(true);
  layer->setPosition(CGPointMake(1, 2));
  CATransaction::commit();
  CATransaction::commit();
  std::vector<TransactionRecord> records = CommittedTransactions();
  ASSERT_EQ(2u, records.size());
  // setHidden and setPosition went to the inner transaction. Only setContentsScale is left for the
  // outer one, because a commit does not add the inner count to its parent.
  EXPECT_EQ(2u, records[0].layer_changes);
  EXPECT_EQ(1u, records[1].layer_changes);
  objc_autoreleasePoolPop(pool);
}

TEST(CATransactionTest, EachThreadHasItsOwnTransactions) {
  CATransaction::begin();
  CATransaction::setValue(kCFBooleanTrue, kCATransactionDisableActions);
  // Another thread can neither commit this transaction nor set its values.
  std::thread([] {
    // The stack of this new thread is empty, so the commit only raises the unmatched count and the
    // setValue after it is ignored.
    CATransaction::commit();
    CATransaction::setValue(kCFBooleanFalse, kCATransactionDisableActions);
  }).join();
  // The join has ended the other thread, so its effects are visible here. The transaction begun
  // above is still open, and nothing has been committed yet.
  EXPECT_EQ(1u, platform_testing::UnmatchedCommits());
  EXPECT_EQ(1u, platform_testing::OpenTransactions());
  EXPECT_TRUE(CommittedTransactions().empty());
  // This commit comes while the test thread's transaction is still open, so it becomes the first
  // record. Its flag is false because the value set above belongs to the other stack.
  platform_testing::RunOnMainThread([] {
    CATransaction::begin();
    CATransaction::commit();
  });
  CATransaction::commit();
  std::vector<TransactionRecord> records = CommittedTransactions();
  ASSERT_EQ(2u, records.size());
  EXPECT_TRUE(records[0].on_main_thread);
  EXPECT_FALSE(records[0].disables_actions);
  EXPECT_FALSE(records[1].on_main_thread);
  EXPECT_TRUE(records[1].disables_actions);
  EXPECT_EQ(0u, platform_testing::OpenTransactions());
}

TEST(CATransactionTest, OnlyTheMostRecentCommitsAreKept) {
  using platform_testing::kMaxRecordedTransactions;
  // The loop commits 4106 transactions and the nested pair below makes 4108. With 4096 kept, the
  // first 12 of this test are gone and the size stays at the limit.
  for (size_t i = 0; i < kMaxRecordedTransactions + 10; ++i) {
    CATransaction::begin();
    CATransaction::commit();
  }
  // The newest two: an inner transaction, then its outer one.
  CATransaction::begin();
  CATransaction::begin();
  CATransaction::commit();
  CATransaction::commit();
  std::vector<TransactionRecord> records = CommittedTransactions();
  ASSERT_EQ(kMaxRecordedTransactions, records.size());
  EXPECT_EQ(2u, records[records.size() - 2].depth);
  EXPECT_EQ(1u, records.back().depth);
  EXPECT_EQ(0u, platform_testing::UnmatchedCommits());
}

TEST(CATransactionTest, ValuesOutsideATransactionAreIgnored) {
  // With no transaction open nothing is stored, so the one begun next starts without values and
  // its flag is false.
  CATransaction::setValue(kCFBooleanTrue, kCATransactionDisableActions);
  CATransaction::begin();
  CATransaction::commit();
  ASSERT_EQ(1u, CommittedTransactions().size());
  EXPECT_FALSE(CommittedTransactions()[0].disables_actions);
  platform_testing::ClearTransactions();
  EXPECT_TRUE(CommittedTransactions().empty());
}

}  // namespace
