// RunWithEnv and RunAll on a real Java VM, watched through a recording
// handle of it.

#include "java/runtime/run_with_env.h"

#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "java/test/counting_java_vm.h"
#include "java/test/embedded_java_vm.h"

using java_testing::EmbeddedJavaEnv;
using java_testing::EmbeddedJavaVm;
using java_testing::ScopedCountingJavaVm;

namespace {

constexpr char kNoEnvironment[] =
    "JNI: Failed to obtain an environment to run a task on the current "
    "thread\n";

TEST(RunWithEnvTest, AnAttachedThreadRunsWithItsOwnEnvironmentAndStays) {
  ASSERT_NE(nullptr, EmbeddedJavaEnv());
  ScopedCountingJavaVm vm;
  JNIEnv* seen = nullptr;
  RunWithEnv(vm.vm(), [&seen](JNIEnv* env) { seen = env; });
  EXPECT_EQ(EmbeddedJavaEnv(), seen);
  EXPECT_TRUE(vm.Events().empty());
}

// One native thread, not attached, under each way its attach and detach
// can go.
TEST(RunWithEnvTest, ANativeThreadIsAttachedForTheTaskAndLeavesDetached) {
  ASSERT_NE(nullptr, EmbeddedJavaEnv());
  struct Case {
    const char* name;
    int attaches_refused;
    int detach_failures;
    int get_env_answers;
    jint get_env_result;
    bool runs;
    std::vector<std::string> events;
    std::string out;
  };
  const Case cases[] = {
      {"plain", 0, 0, 0, JNI_OK, true, {"attach", "detach"}, ""},
      {"attach refused",
       1,
       0,
       0,
       JNI_OK,
       false,
       {"attach refused"},
       kNoEnvironment},
      {"detach fails",
       0,
       1,
       0,
       JNI_OK,
       true,
       {"attach", "detach"},
       "JNI: Failed to detach current thread -1\n"},
      {"unsupported version", 0, 0, 1, JNI_EVERSION, false, {}, kNoEnvironment},
      {"no environment", 0, 0, 1, JNI_OK, false, {}, kNoEnvironment},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    ScopedCountingJavaVm vm;
    vm.RefuseAttaches(row.attaches_refused);
    vm.ReportDetachFailures(row.detach_failures, JNI_ERR);
    vm.AnswerGetEnv(row.get_env_answers, row.get_env_result);
    bool ran = false;
    bool found_attached = false;
    jint after = JNI_OK;
    testing::internal::CaptureStdout();
    std::thread([&] {
      RunWithEnv(vm.vm(), [&](JNIEnv* env) {
        JNIEnv* own = nullptr;
        found_attached =
            env &&
            EmbeddedJavaVm()->GetEnv(reinterpret_cast<void**>(&own),
                                     JNI_VERSION_1_6) == JNI_OK &&
            own == env;
        ran = true;
      });
      JNIEnv* left = nullptr;
      after = EmbeddedJavaVm()->GetEnv(reinterpret_cast<void**>(&left),
                                       JNI_VERSION_1_6);
    }).join();
    EXPECT_EQ(row.out, testing::internal::GetCapturedStdout());
    EXPECT_EQ(row.runs, ran);
    EXPECT_EQ(row.runs, found_attached);
    EXPECT_EQ(JNI_EDETACHED, after);
    EXPECT_EQ(row.events, vm.What());
  }
}

TEST(RunWithEnvTest, RunAllRunsFrontToBackDestroyingEachBeforeTheNext) {
  ASSERT_NE(nullptr, EmbeddedJavaEnv());
  ScopedCountingJavaVm vm;
  std::vector<int> order;
  std::vector<std::weak_ptr<int>> tokens;
  std::vector<bool> previous_gone;
  std::deque<JniTask> tasks;
  for (int i = 0; i < 4; ++i) {
    auto token = std::make_shared<int>(i);
    tokens.push_back(token);
    tasks.push_back([&, i, token](JNIEnv* env) {
      ASSERT_NE(nullptr, env);
      order.push_back(*token);
      previous_gone.push_back(i == 0 || tokens[i - 1].expired());
    });
  }
  std::thread([&] { RunAll(vm.vm(), std::move(tasks)); }).join();
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), order);
  EXPECT_EQ((std::vector<bool>{true, true, true, true}), previous_gone);
  EXPECT_TRUE(tokens.back().expired());
  // Each task attached and detached on its own.
  EXPECT_EQ(4, vm.Count("attach"));
  EXPECT_EQ(4, vm.Count("detach"));
}

}  // namespace
