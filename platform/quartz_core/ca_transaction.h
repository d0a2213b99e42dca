// CATransaction: explicit transactions, nested per thread. The stand-in
// records the most recent committed transactions for tests (platform/
// testing/transactions.h).

#ifndef PLATFORM_QUARTZ_CORE_CA_TRANSACTION_H_
#define PLATFORM_QUARTZ_CORE_CA_TRANSACTION_H_

#include "platform/foundation/ns_object.h"
#include "platform/foundation/ns_string.h"

// The key whose value, when true, turns the implicit animations of a
// transaction's layer changes off.
extern NSString* const kCATransactionDisableActions;

// The class methods of CATransaction. Any thread may use them; each thread
// has its own stack of open transactions, and `commit` closes the innermost
// one of the calling thread.
class CATransaction {
 public:
  CATransaction() = delete;

  static void begin();
  // A commit with no open transaction on this thread does nothing (and is
  // counted for tests).
  static void commit();

  // setValue:forKey: on the innermost open transaction of this thread, which
  // retains both; ignored when none is open.
  static void setValue(const NSObject* value, NSString* key);
};

#endif  // PLATFORM_QUARTZ_CORE_CA_TRANSACTION_H_
