// JniTaskRunner on a real Java VM: its worker attaches, runs, stops and
// deletes references through a recording handle of the VM.

#include "java/runtime/jni_task_runner.h"
#include "java/runtime/scoped_local_ref.h"

#include <errno.h>
#include <stddef.h>

#include <string.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/testing/forbid_threads.h"
#include "base/testing/wait_until.h"
#include "gtest/gtest.h"
#include "java/test/counting_java_vm.h"
#include "java/test/embedded_java_vm.h"

using base_testing::kWaitUntilTimeout;
using base_testing::WaitUntil;
using java_testing::EmbeddedJavaEnv;
using java_testing::ScopedCountingJavaVm;

using base_testing::ForbidThreadsOnThisThread;

namespace {

using State = JniTaskRunner::State;

// A task's record of where and with what it ran.
struct TaskRun {
  int id;
  std::thread::id thread;
  // Whether the task was given a non-null environment.
  bool had_env;
};

// What the tasks of one test ran, in order; written by the worker.
class RunLog {
 public:
  // The task keeps a pointer to this log. Destroying a runner does not wait for its worker, so a
  // test has to wait for the tasks to be over before its log goes out of scope.
  JniTask Task(int id) {
    return [this, id](JNIEnv* env) {
      std::lock_guard<std::mutex> lock(mutex_);
      runs_.push_back({id, std::this_thread::get_id(), env != nullptr});
    };
  }
  // Returns a copy, so callers can go through it without the lock while the worker may still be
  // adding runs.
  std::vector<TaskRun> Runs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return runs_;
  }
  std::vector<int> Ids() const {
    std::vector<int> ids;
    // Runs() takes the lock, so this method must not hold it: a std::mutex cannot be locked twice
    // by one thread.
    for (const TaskRun& run : Runs()) {
      ids.push_back(run.id);
    }
    return ids;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<TaskRun> runs_;
};

// A task that holds the worker until the test opens the gate (a bounded
// wait), so that what the test does meanwhile finds the worker busy.
class Gate {
 public:
  JniTask Task() {
    return [this](JNIEnv*) {
      std::unique_lock<std::mutex> lock(mutex_);
      entered_ = true;
      worker_ = std::this_thread::get_id();
      changed_.notify_all();
      // The wait gives up the lock, which lets Open() and WaitEntered() in. The condition is
      // tested before sleeping, so a gate opened before the worker arrives lets it straight
      // through.
      changed_.wait_for(lock, kWaitUntilTimeout, [this] { return open_; });
    };
  }
  // Until the worker is inside the gate task.
  bool WaitEntered() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, kWaitUntilTimeout,
                             [this] { return entered_; });
  }
  void Open() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }
  // Meaningful once the gate task has begun; until then it is the id that stands for no thread.
  std::thread::id worker() {
    std::lock_guard<std::mutex> lock(mutex_);
    return worker_;
  }

 private:
  std::mutex mutex_;
  // Serves both waits, the worker's for `open_` and the test's for `entered_`, which is why each
  // change notifies all.
  std::condition_variable changed_;
  bool entered_ = false;
  bool open_ = false;
  std::thread::id worker_;
};

class JniTaskRunnerTest : public testing::Test {
 protected:
  void SetUp() override {
    env_ = EmbeddedJavaEnv();
    ASSERT_NE(nullptr, env_);
    vm_ = std::make_unique<ScopedCountingJavaVm>();
  }

  // A new global reference to a new object.
  jobject NewGlobalRef() {
    ScopedLocalRef<jstring> local(env_, env_->NewStringUTF("referenced"));
    return env_->NewGlobalRef(local.get());
  }

  // Until the VM has seen `count` events: the worker's last call through
  // the recording handle is then behind it.
  bool WaitForEvents(size_t count) {
    // At least `count`, not exactly: a surplus event then shows up in a test's comparison of the
    // whole list instead of making this wait time out.
    return WaitUntil([&] { return vm_->Events().size() >= count; });
  }

  JNIEnv* env_ = nullptr;
  std::unique_ptr<ScopedCountingJavaVm> vm_;
};

TEST_F(JniTaskRunnerTest, APostAfterTheStopIsRefusedAndNeverRuns) {
  RunLog log;
  JniTaskRunner runner(env_);
  runner.Stop();
  JniTask task = log.Task(1);
  // std::move is only a cast. Post() moves from the task after it has found the runner Running, so
  // a refused task is left whole.
  EXPECT_FALSE(runner.Post(std::move(task)));
  // Still the caller's.
  EXPECT_TRUE(static_cast<bool>(task));
  // The first post met a runner that was Stopping or already Finished; this wait makes sure that
  // the second one meets Finished.
  ASSERT_TRUE(WaitUntil([&] { return runner.state() == State::kFinished; }));
  EXPECT_FALSE(runner.Post(log.Task(2)));
  ASSERT_TRUE(WaitForEvents(2));
  EXPECT_TRUE(log.Runs().empty());
}

TEST_F(JniTaskRunnerTest, TasksQueuedAtTheStopStillRunInOrderOnTheWorker) {
  RunLog log;
  Gate gate;
  JniTaskRunner runner(env_);
  ASSERT_TRUE(runner.Post(gate.Task()));
  // With the worker held inside the gate, the five tasks are certain to be still queued at the
  // stop. Without the gate some could have run before it, and the state read after the stop could
  // already be Finished.
  ASSERT_TRUE(gate.WaitEntered());
  for (int id = 1; id <= 5; ++id) {
    ASSERT_TRUE(runner.Post(log.Task(id)));
  }
  runner.Stop();
  EXPECT_EQ(State::kStopping, runner.state());
  gate.Open();
  ASSERT_TRUE(WaitUntil([&] { return runner.state() == State::kFinished; }));
  ASSERT_TRUE(WaitForEvents(2));
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5}), log.Ids());
  for (const TaskRun& run : log.Runs()) {
    EXPECT_EQ(gate.worker(), run.thread);
    EXPECT_TRUE(run.had_env);
  }
  EXPECT_NE(std::this_thread::get_id(), gate.worker());
  // Attached once, before the tasks, and detached after them.
  EXPECT_EQ((std::vector<std::string>{"attach", "detach"}), vm_->What());
}

TEST_F(JniTaskRunnerTest, AStopWakesAnIdleWorkerWhichEndsWithoutRunning) {
  JniTaskRunner runner(env_);
  // The worker has attached but may not be asleep yet. Either way the stop is seen, since the
  // worker checks the state under the mutex before each wait.
  ASSERT_TRUE(WaitForEvents(1));
  runner.Stop();
  ASSERT_TRUE(WaitForEvents(2));
  // Needs a wait of its own: the worker sets Finished after the detach that the previous line
  // waited for.
  EXPECT_TRUE(WaitUntil([&] { return runner.state() == State::kFinished; }));
  EXPECT_EQ((std::vector<std::string>{"attach", "detach"}), vm_->What());
}

// The worker stops, or destroys, its own runner from inside a task.
TEST_F(JniTaskRunnerTest, AStopFromInsideATaskReturnsAtOnce) {
  for (bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroy" : "stop");
    // Destroyed first, because a plain assignment would build the new recorder while the old one
    // still existed.
    vm_.reset();
    vm_ = std::make_unique<ScopedCountingJavaVm>();
    RunLog log;
    Gate gate;
    auto runner = std::make_unique<JniTaskRunner>(env_);
    // The posts go through this pointer, because the task below may reset `runner` on the worker.
    JniTaskRunner* raw = runner.get();
    std::atomic<bool> returned{false};
    // Keeps the worker from reaching the stopping task until the posts after it are made.
    // Otherwise they could be refused, or reach a runner that is already destroyed.
    ASSERT_TRUE(raw->Post(gate.Task()));
    ASSERT_TRUE(raw->Post([&, destroy](JNIEnv*) {
      if (destroy) {
        // The destructor runs on the worker itself. It detaches the thread object instead of
        // joining it, and the worker's own reference keeps the shared state alive for the tasks
        // still queued.
        runner.reset();
      } else {
        raw->Stop();
      }
      returned = true;
    }));
    ASSERT_TRUE(raw->Post(log.Task(1)));
    ASSERT_TRUE(raw->Post(log.Task(2)));
    gate.Open();
    // The second event is the detach, which comes after the last queued task, so `returned` and
    // the log are complete here.
    ASSERT_TRUE(WaitForEvents(2));
    EXPECT_TRUE(returned);
    EXPECT_EQ((std::vector<int>{1, 2}), log.Ids());
    EXPECT_EQ((std::vector<std::string>{"attach", "detach"}), vm_->What());
    // In the other round the runner is gone and `raw` dangles.
    if (!destroy) {
      EXPECT_TRUE(WaitUntil([&] { return raw->state() == State::kFinished; }));
      EXPECT_FALSE(raw->Post(log.Task(3)));
    }
  }
}

// The first stop turns Running into Stopping, the second finds the runner Stopping or already
// Finished, and the third certainly finds it Finished, with no leftovers to run.
TEST_F(JniTaskRunnerTest, ASecondStopChangesNothing) {
  RunLog log;
  JniTaskRunner runner(env_);
  ASSERT_TRUE(runner.Post(log.Task(1)));
  runner.Stop();
  runner.Stop();
  ASSERT_TRUE(WaitForEvents(2));
  ASSERT_TRUE(WaitUntil([&] { return runner.state() == State::kFinished; }));
  runner.Stop();
  EXPECT_EQ(State::kFinished, runner.state());
  EXPECT_FALSE(runner.Post(log.Task(2)));
  EXPECT_EQ((std::vector<int>{1}), log.Ids());
  EXPECT_EQ((std::vector<std::string>{"attach", "detach"}), vm_->What());
}

TEST_F(JniTaskRunnerTest, ANullReferenceIsNoRelease) {
  JniTaskRunner runner(env_);
  // The first round releases null while Running and the second after the stop; the call after the
  // loop covers Finished. A null that got through would add a "delete" to the events.
  for (int i = 0; i < 2; ++i) {
    runner.ReleaseGlobalRef(nullptr);
    runner.Stop();
  }
  ASSERT_TRUE(WaitForEvents(2));
  ASSERT_TRUE(WaitUntil([&] { return runner.state() == State::kFinished; }));
  runner.ReleaseGlobalRef(nullptr);
  EXPECT_EQ((std::vector<std::string>{"attach", "detach"}), vm_->What());
}

TEST_F(JniTaskRunnerTest, AReleaseWhileRunningIsDeletedOnTheWorkerInTurn) {
  RunLog log;
  Gate gate;
  JniTaskRunner runner(env_);
  ASSERT_TRUE(runner.Post(gate.Task()));
  ASSERT_TRUE(runner.Post(log.Task(1)));
  runner.ReleaseGlobalRef(NewGlobalRef());
  // Runs on the worker right after the queued deletion, so it sees the deletion done and the
  // worker not yet detached.
  ASSERT_TRUE(runner.Post([this](JNIEnv*) {
    std::vector<std::string> seen = vm_->What();
    EXPECT_EQ((std::vector<std::string>{"attach", "delete"}), seen);
  }));
  gate.Open();
  runner.Stop();
  ASSERT_TRUE(WaitForEvents(3));
  std::vector<ScopedCountingJavaVm::Event> events = vm_->Events();
  // Exactly attach, delete and detach: the deletion used the worker's own environment and needed
  // no attach of its own.
  ASSERT_EQ(3u, events.size());
  EXPECT_EQ("delete", events[1].what);
  EXPECT_EQ(gate.worker(), events[1].thread);
}

TEST_F(JniTaskRunnerTest,
       AReleaseWhileStoppingIsDeletedByTheWorkerAfterItsDetach) {
  Gate gate;
  JniTaskRunner runner(env_);
  ASSERT_TRUE(runner.Post(gate.Task()));
  ASSERT_TRUE(gate.WaitEntered());
  runner.Stop();
  // Post() refuses the deletion once the runner is Stopping, so both references go to the deferred
  // list. Nothing is deleted while the gate is shut.
  runner.ReleaseGlobalRef(NewGlobalRef());
  runner.ReleaseGlobalRef(NewGlobalRef());
  EXPECT_EQ((std::vector<std::string>{"attach"}), vm_->What());
  gate.Open();
  // Two events for the worker's own attach and detach, then three for each of the two references:
  // 2 + 2 * 3 = 8.
  ASSERT_TRUE(WaitForEvents(8));
  EXPECT_EQ((std::vector<std::string>{"attach", "detach", "attach", "delete",
                                      "detach", "attach", "delete", "detach"}),
            vm_->What());
  for (const ScopedCountingJavaVm::Event& event : vm_->Events()) {
    EXPECT_EQ(gate.worker(), event.thread);
  }
}

TEST_F(JniTaskRunnerTest, AReleaseAfterFinishedDeletesOnTheCallerWithNoAttach) {
  JniTaskRunner runner(env_);
  runner.Stop();
  ASSERT_TRUE(WaitForEvents(2));
  ASSERT_TRUE(WaitUntil([&] { return runner.state() == State::kFinished; }));
  // Deletes before it returns, so the events can be read without waiting. This thread already has
  // an environment, hence the single new event.
  runner.ReleaseGlobalRef(NewGlobalRef());
  std::vector<ScopedCountingJavaVm::Event> events = vm_->Events();
  ASSERT_EQ(3u, events.size());
  EXPECT_EQ("delete", events[2].what);
  EXPECT_EQ(std::this_thread::get_id(), events[2].thread);
}

// The worker's own attach is refused; what was queued meanwhile runs through
// RunWithEnv on the worker, each task with an attach of its own, unless that
// one is refused too.
TEST_F(JniTaskRunnerTest, AWorkerThatCannotAttachRunsTheQueueOneAttachEach) {
  struct Case {
    // How many attaches in a row are refused. The first is the worker's own; a second one hits
    // task 1, which is then not run and leaves the message.
    int refused;
    std::vector<int> ran;
    std::string out;
  };
  const Case cases[] = {
      {1, {1, 2, 3}, ""},
      {2,
       {2, 3},
       "JNI: Failed to obtain an environment to run a task on the current "
       "thread\n"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.refused);
    vm_.reset();
    vm_ = std::make_unique<ScopedCountingJavaVm>();
    RunLog log;
    // Holds the worker inside its attach, so that the three tasks are queued before it learns of
    // the refusal. Once it has, the runner is Finished and would refuse them.
    vm_->HoldAttaches();
    vm_->RefuseAttaches(row.refused);
    testing::internal::CaptureStdout();
    JniTaskRunner runner(env_);
    ASSERT_TRUE(WaitUntil([&] { return vm_->HeldAttaches() == 1; }));
    for (int id = 1; id <= 3; ++id) {
      ASSERT_TRUE(runner.Post(log.Task(id)));
    }
    vm_->ReleaseAttaches();
    ASSERT_TRUE(WaitUntil([&] { return runner.state() == State::kFinished; }));
    EXPECT_FALSE(runner.Post(log.Task(4)));
    // Of the three tasks, those whose own attach succeeds: 3 when one attach is refused, 2 when
    // two are.
    const size_t attached = 3 - (row.refused - 1);
    // On this path the worker sets Finished before it runs the queue, so the state alone does not
    // show that the tasks are over. The events do: 1 + 2 * 3 = 7 in the first case, 2 + 2 * 2 = 6
    // in the second.
    ASSERT_TRUE(WaitForEvents(row.refused + 2 * attached));
    EXPECT_EQ(row.out, testing::internal::GetCapturedStdout());
    EXPECT_EQ(row.ran, log.Ids());
    std::vector<ScopedCountingJavaVm::Event> events = vm_->Events();
    for (const TaskRun& run : log.Runs()) {
      // The first event is the worker's refused attach, so its thread is the worker.
      EXPECT_EQ(events.front().thread, run.thread);
      EXPECT_TRUE(run.had_env);
    }
    EXPECT_EQ(row.refused, vm_->Count("attach refused"));
    EXPECT_EQ(static_cast<int>(attached), vm_->Count("attach"));
    EXPECT_EQ(static_cast<int>(attached), vm_->Count("detach"));
  }
}

TEST_F(JniTaskRunnerTest, AWorkerDetachThatFailsIsSaidOnStandardOutput) {
  // JNI_EDETACHED is -2, the number expected in the message.
  vm_->ReportDetachFailures(1, JNI_EDETACHED);
  testing::internal::CaptureStdout();
  { JniTaskRunner runner(env_); }
  ASSERT_TRUE(WaitForEvents(2));
  EXPECT_EQ("JNI: Failed to detach current thread -2\n",
            testing::internal::GetCapturedStdout());
}

TEST_F(JniTaskRunnerTest, WithoutAWorkerThreadTheRunnerStartsFinished) {
  // `forbidden`, `state` and `posted` start out opposite to what is expected, so a thread that
  // leaves early cannot pass the test.
  bool forbidden = false;
  State state = State::kRunning;
  bool posted = true;
  bool ran = false;
  std::thread::id java_thread;
  // A thread of its own, because a seccomp filter cannot be taken off again and would otherwise
  // stay with the test's main thread.
  std::thread([&] {
    JNIEnv* env = nullptr;
    // A failed assertion here leaves just the lambda; the check of `forbidden` after the join then
    // fails the test.
    ASSERT_EQ(JNI_OK, vm_->vm()->AttachCurrentThread(
                          reinterpret_cast<void**>(&env), nullptr));
    java_thread = std::this_thread::get_id();
    jobject ref = nullptr;
    {
      ScopedLocalRef<jstring> local(env, env->NewStringUTF("referenced"));
      ref = env->NewGlobalRef(local.get());
    }
    forbidden = ForbidThreadsOnThisThread();
    if (forbidden) {
      // Starting the worker throws std::system_error here. The constructor catches it and sets
      // Finished, so the post is refused and the release deletes on this thread.
      JniTaskRunner runner(env);
      state = runner.state();
      posted = runner.Post([&ran](JNIEnv*) { ran = true; });
      runner.ReleaseGlobalRef(ref);
    }
    // A native thread must detach from the VM before it ends.
    vm_->vm()->DetachCurrentThread();
  }).join();
  ASSERT_TRUE(forbidden) << "seccomp: " << strerror(errno);
  EXPECT_EQ(State::kFinished, state);
  EXPECT_FALSE(posted);
  EXPECT_FALSE(ran);
  // Deleted at once on the releasing thread, with its own environment.
  std::vector<ScopedCountingJavaVm::Event> events = vm_->Events();
  // The attach and the detach are this test's own calls. The deletion falls between them and adds
  // no pair of its own, as the thread was already attached.
  EXPECT_EQ((std::vector<std::string>{"attach", "delete", "detach"}),
            vm_->What());
  for (const ScopedCountingJavaVm::Event& event : events) {
    EXPECT_EQ(java_thread, event.thread);
  }
}

}  // namespace
