/*
 * Keeps posted accessibility notifications in one process-wide list, in the order in which they
 * take the mutex, so threads may post and read at the same time.
 */
#include "platform/appkit/accessibility_notifications.h"

#include <utility>

#include "base/mutex.h"
#include "base/no_destructor.h"
#include "base/thread_annotations.h"

namespace {

struct Records {
  Mutex mutex;
  std::vector<AccessibilityNotificationRecord> records GUARDED_BY(mutex);
};

Records& GetRecords() {
  static NoDestructor<Records> records;
  return *records;
}

}  // namespace

void RecordAccessibilityNotification(AccessibilityNotificationRecord record) {
  Records& records = GetRecords();
  MutexLock lock(&records.mutex);
  records.records.push_back(std::move(record));
}

std::vector<AccessibilityNotificationRecord>
AccessibilityNotificationRecords() {
  Records& records = GetRecords();
  MutexLock lock(&records.mutex);
  // Returns a copy made under the lock, which later posts do not change.
  return records.records;
}
