// An explicit Core Animation transaction with implicit animations off, for
// the lifetime of a scope.

#ifndef NATIVE_VIEWS_SCOPED_DISABLED_ACTIONS_TRANSACTION_H_
#define NATIVE_VIEWS_SCOPED_DISABLED_ACTIONS_TRANSACTION_H_

#include "platform/foundation/ns_number.h"
#include "platform/quartz_core/ca_transaction.h"

// Begins a transaction and sets kCATransactionDisableActions to true in it;
// commits it when the scope ends. Transactions are per thread: construct and
// destroy it on one thread.
class ScopedDisabledActionsTransaction {
 public:
  ScopedDisabledActionsTransaction() {
    CATransaction::begin();
    CATransaction::setValue(kCFBooleanTrue, kCATransactionDisableActions);
  }
  ScopedDisabledActionsTransaction(const ScopedDisabledActionsTransaction&) =
      delete;
  ScopedDisabledActionsTransaction& operator=(
      const ScopedDisabledActionsTransaction&) = delete;
  ~ScopedDisabledActionsTransaction() { CATransaction::commit(); }
};

#endif  // NATIVE_VIEWS_SCOPED_DISABLED_ACTIONS_TRANSACTION_H_
