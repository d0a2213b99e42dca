// JNI_OnLoad: the version it asks for, and the engine logging it leaves.

#include <jni.h>
#include <unistd.h>

#include <string>

#include "base/testing/scoped_stderr_capture.h"
#include "base/testing/scoped_temp_dir.h"
#include "engine_logging/logging.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "java/test/embedded_java_vm.h"

using java_testing::EmbeddedJavaVm;

namespace {

using base_testing::ScopedStderrCapture;
using base_testing::ScopedTempDir;
using testing::HasSubstr;
using testing::IsEmpty;

TEST(LoadHookTest, AsksForJni18WhateverItsArguments) {
  JavaVM* vm = EmbeddedJavaVm();
  ASSERT_NE(nullptr, vm);
  int reserved = 0;
  EXPECT_EQ(0x10008, JNI_OnLoad(vm, nullptr));
  EXPECT_EQ(0x10008, JNI_OnLoad(nullptr, nullptr));
  EXPECT_EQ(0x10008, JNI_OnLoad(vm, &reserved));
}

// Runs in a fresh working directory, where a log file would appear, and
// from the logging that a process has before the hook (standard error
// only), whichever case of the process called the hook first.
class LoadHookLoggingTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, chdir(working_dir_.path().c_str()));
    ASSERT_TRUE(logging::InitLogging(logging::LoggingSettings()));
  }

  ScopedTempDir working_dir_;
};

TEST_F(LoadHookLoggingTest,
       OnlyErrorsAndFatalsAreWrittenAndOnlyToStandardError) {
  {
    // Before the hook the built-in destination, standard error, takes all.
    ScopedStderrCapture capture;
    LOG(INFO) << "info before";
    EXPECT_THAT(capture.Read(), HasSubstr("info before"));
  }
  EXPECT_EQ(0x10008, JNI_OnLoad(nullptr, nullptr));
  ScopedStderrCapture capture;
  LOG(INFO) << "info after";
  LOG(WARNING) << "warning after";
  VLOG(1) << "verbose after";
  EXPECT_EQ("", capture.Read());
  LOG(ERROR) << "error after";
  EXPECT_THAT(capture.Read(), HasSubstr("error after"));
  EXPECT_THAT(working_dir_.List(), IsEmpty());
}

TEST_F(LoadHookLoggingTest, AFatalMessageIsWrittenAndEndsTheProcess) {
  EXPECT_DEATH(
      {
        JNI_OnLoad(nullptr, nullptr);
        LOG(FATAL) << "fatal after";
      },
      "FATAL.*fatal after");
  EXPECT_THAT(working_dir_.List(), IsEmpty());
}

}  // namespace
