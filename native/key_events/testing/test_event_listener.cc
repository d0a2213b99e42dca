#include "native/key_events/testing/test_event_listener.h"

#include <algorithm>
#include <utility>

namespace native_testing {

void CallLog::Append(const std::string& label) {
  std::lock_guard<std::mutex> lock(mutex_);
  labels_.push_back(label);
}

std::vector<std::string> CallLog::Take() {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::exchange(labels_, {});
}

Probe::Probe(std::string label, CallLog* log)
    : label_(std::move(label)), log_(log) {}

void Probe::Call() {
  if (releases_.load() > 0) {
    misuses_.fetch_add(1);
  }
  in_call_.fetch_add(1);
  calls_.fetch_add(1);
  if (log_) {
    log_->Append(label_);
  }
  if (on_call_) {
    on_call_();
  }
  in_call_.fetch_sub(1);
}

void Probe::Release() {
  if (in_call_.load() > 0) {
    misuses_.fetch_add(1);
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    release_thread_ = std::this_thread::get_id();
  }
  releases_.fetch_add(1);
}

std::thread::id Probe::release_thread() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return release_thread_;
}

Probe* ProbeSet::New(std::string label, CallLog* log) {
  std::lock_guard<std::mutex> lock(mutex_);
  return &probes_.emplace_back(std::move(label), log);
}

std::vector<Probe*> ProbeSet::All() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Probe*> all;
  for (const Probe& probe : probes_) {
    all.push_back(const_cast<Probe*>(&probe));
  }
  return all;
}

void PrintTo(ListenerEvent event, std::ostream* out) {
  switch (event) {
    case ListenerEvent::kStart:
      *out << "Start";
      return;
    case ListenerEvent::kStop:
      *out << "Stop";
      return;
    case ListenerEvent::kRelease:
      *out << "ReleaseSubscriber";
      return;
    case ListenerEvent::kDestroy:
      *out << "destruction";
      return;
  }
}

ListenerRecord::ListenerRecord(int64_t key, std::atomic<uint64_t>* clock)
    : key_(key), clock_(clock) {}

std::vector<ListenerEvent> ListenerRecord::Events() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<ListenerEvent> events;
  for (const Entry& entry : entries_) {
    events.push_back(entry.event);
  }
  return events;
}

int ListenerRecord::Count(ListenerEvent event) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(std::count_if(
      entries_.begin(), entries_.end(),
      [event](const Entry& entry) { return entry.event == event; }));
}

std::thread::id ListenerRecord::Thread(ListenerEvent event) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (it->event == event) {
      return it->thread;
    }
  }
  return std::thread::id();
}

uint64_t ListenerRecord::Tick(ListenerEvent event) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const Entry& entry : entries_) {
    if (entry.event == event) {
      return entry.tick;
    }
  }
  return 0;
}

bool ListenerRecord::Fire() {
  std::weak_ptr<EventListener<Probe*>> weak;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    weak = weak_;
  }
  std::shared_ptr<EventListener<Probe*>> listener = weak.lock();
  if (!listener) {
    return false;
  }
  static_cast<TestListener*>(listener.get())->Deliver();
  // Dropped here, outside the record's mutex: this may be the last
  // reference.
  return true;
}

void ListenerRecord::Note(ListenerEvent event) {
  uint64_t tick = clock_->fetch_add(1) + 1;
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.push_back({event, std::this_thread::get_id(), tick});
}

void ListenerRecord::KeepWeak(std::weak_ptr<EventListener<Probe*>> weak) {
  std::lock_guard<std::mutex> lock(mutex_);
  weak_ = std::move(weak);
}

ListenerJournal::ListenerJournal(TestRegistry* registry)
    : registry_(registry) {}

std::unique_ptr<TestListener> ListenerJournal::MakeListener(int64_t key) {
  CheckNoLockHeld(key, nullptr);
  ListenerRecord* record;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    record = &records_.emplace_back(key, &clock_);
  }
  return std::make_unique<TestListener>(key, record, this);
}

std::shared_ptr<TestListener> ListenerJournal::MakeShared(int64_t key) {
  return MakeListener(key);
}

size_t ListenerJournal::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return records_.size();
}

ListenerRecord& ListenerJournal::at(size_t index) {
  std::lock_guard<std::mutex> lock(mutex_);
  return records_.at(index);
}

std::vector<ListenerRecord*> ListenerJournal::ForKey(int64_t key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<ListenerRecord*> found;
  for (const ListenerRecord& record : records_) {
    if (record.key() == key) {
      found.push_back(const_cast<ListenerRecord*>(&record));
    }
  }
  return found;
}

void ListenerJournal::CheckNoLockHeld(int64_t key, TestListener* listener) {
  // Each call locks a mutex that the hook's caller might hold, and a Mutex
  // locked again by its holder ends the process at once. The listener's own
  // comes first: with it held, waiting for the registry's could deadlock
  // with a thread that holds the registry's and waits for the listener's.
  if (listener) {
    listener->IsStopped();
  }
  if (TestRegistry* registry = registry_.load()) {
    // Takes the registry's mutex and that of the key's installed listener.
    registry->Find(key);
  }
}

TestListener::TestListener(int64_t key,
                           ListenerRecord* record,
                           ListenerJournal* journal)
    : EventListener<Probe*>(key), record_(record), journal_(journal) {}

TestListener::~TestListener() {
  journal_->CheckNoLockHeld(key, this);
  record_->Note(ListenerEvent::kDestroy);
}

bool TestListener::Start() {
  journal_->CheckNoLockHeld(key, this);
  record_->Note(ListenerEvent::kStart);
  record_->KeepWeak(weak_this());
  if (journal_->on_start_) {
    journal_->on_start_(*record_);
  }
  return journal_->start_result_.load();
}

void TestListener::Stop() {
  journal_->CheckNoLockHeld(key, this);
  record_->Note(ListenerEvent::kStop);
}

void TestListener::ReleaseSubscriber(Probe* probe) {
  journal_->CheckNoLockHeld(key, this);
  record_->Note(ListenerEvent::kRelease);
  probe->Release();
}

void TestListener::Deliver() {
  ForEachSubscription([](Probe* const& probe) { probe->Call(); });
}

void Latch::CountDown() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (count_ > 0 && --count_ == 0) {
    zero_.notify_all();
  }
}

bool Latch::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  return zero_.wait_for(lock, kWaitBound, [this] { return count_ == 0; });
}

RegistryTest::~RegistryTest() {
  journal_.ForgetRegistry();
}

TestRegistry::ListenerFactory RegistryTest::Factory(int64_t key) {
  return [this, key] { return journal_.MakeListener(key); };
}

void RegistryTest::Add(int64_t key, const std::string& name, Probe* probe) {
  registry_.Add(key, Factory(key), probe, name);
}

std::vector<std::string> RegistryTest::DeliverTo(int64_t key) {
  if (std::shared_ptr<TestListener> listener = registry_.Find(key)) {
    listener->Deliver();
  }
  return log_.Take();
}

void RunConcurrently(const std::vector<std::function<void()>>& bodies) {
  const int count = static_cast<int>(bodies.size());
  std::atomic<int> running{0};
  std::vector<std::thread> threads;
  threads.reserve(bodies.size());
  for (const std::function<void()>& body : bodies) {
    threads.emplace_back([&running, &body, count] {
      running.fetch_add(1);
      // A start gate rather than a wait: the bodies should overlap as much
      // as the scheduler allows.
      while (running.load() < count) {
        std::this_thread::yield();
      }
      body();
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
}

}  // namespace native_testing
