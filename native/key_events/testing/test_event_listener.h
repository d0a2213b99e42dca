// Test support for the listener design: a subscriber that checks the release
// rule on itself, a concrete listener that records its life, and the small
// thread helpers that the listener tests share.

#ifndef NATIVE_KEY_EVENTS_TESTING_TEST_EVENT_LISTENER_H_
#define NATIVE_KEY_EVENTS_TESTING_TEST_EVENT_LISTENER_H_

#include <stdint.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "native/key_events/event_listener.h"
#include "native/key_events/event_listener_registry.h"

namespace native_testing {

// How long a test waits for another thread before it gives up.
inline constexpr std::chrono::seconds kWaitBound{10};

// The labels of the probes called, in call order.
class CallLog {
 public:
  void Append(const std::string& label);
  // The labels logged since the last Take().
  std::vector<std::string> Take();

 private:
  std::mutex mutex_;
  std::vector<std::string> labels_;
};

// The subscriber of TestListener is a pointer to a Probe. A probe counts its
// calls and its releases and flags the two faults of the release rule: a
// call after the release, and a release while a call runs.
class Probe {
 public:
  // A probe with a log appends its label to it on every call.
  explicit Probe(std::string label = "", CallLog* log = nullptr);
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;

  // Runs inside every call, after the label is logged. Set it before any
  // delivery can call the probe.
  void set_on_call(std::function<void()> on_call) {
    on_call_ = std::move(on_call);
  }

  // What a delivery does with the subscriber. Allocates nothing unless the
  // probe has a log or an on-call hook that does.
  void Call();
  // What TestListener::ReleaseSubscriber does.
  void Release();

  const std::string& label() const { return label_; }
  int calls() const { return calls_.load(); }
  int releases() const { return releases_.load(); }
  int misuses() const { return misuses_.load(); }
  bool in_call() const { return in_call_.load() > 0; }
  // The thread of the last release.
  std::thread::id release_thread() const;

 private:
  const std::string label_;
  CallLog* const log_;
  std::function<void()> on_call_;
  std::atomic<int> calls_{0};
  std::atomic<int> in_call_{0};
  std::atomic<int> releases_{0};
  std::atomic<int> misuses_{0};
  mutable std::mutex mutex_;
  std::thread::id release_thread_;
};

// Owns the probes of a test. Thread-safe.
class ProbeSet {
 public:
  // A probe that lives as long as the set and logs to `log` when given.
  Probe* New(std::string label, CallLog* log = nullptr);
  // Every probe made, in making order.
  std::vector<Probe*> All() const;

 private:
  mutable std::mutex mutex_;
  std::deque<Probe> probes_;
};

class TestListener;

enum class ListenerEvent { kStart, kStop, kRelease, kDestroy };
void PrintTo(ListenerEvent event, std::ostream* out);

// The life of one TestListener; outlives it. Thread-safe.
class ListenerRecord {
 public:
  ListenerRecord(int64_t key, std::atomic<uint64_t>* clock);
  ListenerRecord(const ListenerRecord&) = delete;
  ListenerRecord& operator=(const ListenerRecord&) = delete;

  int64_t key() const { return key_; }
  // Everything that happened to the listener, in order.
  std::vector<ListenerEvent> Events() const;
  int Count(ListenerEvent event) const;
  // The thread of the last such event; a default id when there is none.
  std::thread::id Thread(ListenerEvent event) const;
  // When the first such event came, on the journal's clock; 0 for never.
  uint64_t Tick(ListenerEvent event) const;

  // Delivers one event the way a concrete listener's event source does:
  // through the weak reference that Start() kept, made strong for this
  // delivery only, so that the listener may be destroyed here when the
  // registry let go of it meanwhile. False when the listener was never
  // started or is gone.
  bool Fire();

 private:
  friend class TestListener;

  struct Entry {
    ListenerEvent event;
    std::thread::id thread;
    uint64_t tick;
  };

  void Note(ListenerEvent event);
  void KeepWeak(std::weak_ptr<EventListener<Probe*>> weak);

  const int64_t key_;
  std::atomic<uint64_t>* const clock_;
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
  std::weak_ptr<EventListener<Probe*>> weak_;
};

using TestRegistry = EventListenerRegistry<TestListener>;

// Makes TestListeners and keeps their records. When it knows the registry,
// every listener hook (the factory, Start, Stop, ReleaseSubscriber, the
// destructor) calls into its own listener and into that registry, which
// ends the process at once (a Mutex refuses a second lock by its holder) if
// any of their mutexes were held around the hook.
class ListenerJournal {
 public:
  explicit ListenerJournal(TestRegistry* registry = nullptr);
  ListenerJournal(const ListenerJournal&) = delete;
  ListenerJournal& operator=(const ListenerJournal&) = delete;

  // Stops the hooks' calls into the registry, for a registry that is about
  // to be destroyed with listeners still installed.
  void ForgetRegistry() { registry_ = nullptr; }

  // The body of a ListenerFactory.
  std::unique_ptr<TestListener> MakeListener(int64_t key);
  // A listener outside any registry, already wrapped so that its weak
  // reference is set.
  std::shared_ptr<TestListener> MakeShared(int64_t key);

  // What later Start() calls return.
  void set_start_result(bool result) { start_result_ = result; }
  // Runs inside every Start() before it returns. Set it before other
  // threads use the journal.
  void set_on_start(std::function<void(ListenerRecord&)> on_start) {
    on_start_ = std::move(on_start);
  }

  size_t size() const;
  // Records never move; the journal keeps them all.
  ListenerRecord& at(size_t index);
  std::vector<ListenerRecord*> ForKey(int64_t key) const;

 private:
  friend class TestListener;

  void CheckNoLockHeld(int64_t key, TestListener* listener);

  std::atomic<TestRegistry*> registry_;
  std::atomic<bool> start_result_{true};
  std::function<void(ListenerRecord&)> on_start_;
  std::atomic<uint64_t> clock_{0};
  mutable std::mutex mutex_;
  std::deque<ListenerRecord> records_;
};

// A concrete listener whose event source is ListenerRecord::Fire() (or a
// direct Deliver()); it calls every subscribed probe.
class TestListener : public EventListener<Probe*> {
 public:
  TestListener(int64_t key, ListenerRecord* record, ListenerJournal* journal);
  ~TestListener() override;

  bool Start() override;
  void Stop() override;
  void ReleaseSubscriber(Probe* probe) override;

  // One delivery to every subscription.
  void Deliver();

  ListenerRecord& record() { return *record_; }

 private:
  ListenerRecord* const record_;
  ListenerJournal* const journal_;
};

// A one-shot count that threads wait on, with a bound.
class Latch {
 public:
  explicit Latch(int count) : count_(count) {}
  void CountDown();
  // True when the count reached 0 within kWaitBound.
  bool Wait();
  bool ArriveAndWait() {
    CountDown();
    return Wait();
  }

 private:
  std::mutex mutex_;
  std::condition_variable zero_;
  int count_;
};

// A registry of TestListeners with its journal and its probes.
class RegistryTest : public testing::Test {
 protected:
  ~RegistryTest() override;

  // A probe that logs its calls to log_.
  Probe* NewProbe(const std::string& label) {
    return probes_.New(label, &log_);
  }
  TestRegistry::ListenerFactory Factory(int64_t key);
  // Subscribes as the exported and the Java users do: the listener that
  // Add() returns is dropped at once.
  void Add(int64_t key, const std::string& name, Probe* probe);
  // One delivery by the key's installed listener, if any; the labels of the
  // probes it called.
  std::vector<std::string> DeliverTo(int64_t key);

  CallLog log_;
  ProbeSet probes_;
  // Declared before the registry so that listeners the registry still holds
  // when it is destroyed can record their end.
  ListenerJournal journal_{&registry_};
  TestRegistry registry_;
};

// Runs each body on a thread of its own; the bodies begin together, once
// every thread is running, and the call returns when all have ended.
void RunConcurrently(const std::vector<std::function<void()>>& bodies);

}  // namespace native_testing

#endif  // NATIVE_KEY_EVENTS_TESTING_TEST_EVENT_LISTENER_H_
