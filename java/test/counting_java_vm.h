// Test support: a handle of the embedded Java VM that records what native
// code asks of it: attaches, detaches and global-reference deletions, in the
// order they happen and with the thread that made each.

#ifndef JAVA_TEST_COUNTING_JAVA_VM_H_
#define JAVA_TEST_COUNTING_JAVA_VM_H_

#include <jni.h>

#include <string>
#include <thread>
#include <vector>

namespace java_testing {

// While it lives, vm() is a JavaVM* whose invocation functions forward to
// the embedded VM's and record each call; every thread attached through it
// gets an environment whose DeleteGlobalRef is recorded too, and whose
// local references are counted. The thread that
// created the embedded VM (EmbeddedJavaEnv()) has its environment changed
// the same way, and its GetJavaVM answers vm(), so code that takes the VM
// from that environment goes through the recording handle.
//
// At most one exists at a time, made on the VM-creating thread. A test must
// wait until the threads that use vm() have made their last call through it
// before the holder goes.
class ScopedCountingJavaVm {
 public:
  struct Event {
    // "attach", "attach refused", "detach" or "delete".
    std::string what;
    std::thread::id thread;
  };

  ScopedCountingJavaVm();
  ScopedCountingJavaVm(const ScopedCountingJavaVm&) = delete;
  ScopedCountingJavaVm& operator=(const ScopedCountingJavaVm&) = delete;
  ~ScopedCountingJavaVm();

  JavaVM* vm();

  // The next `count` attaches fail (JNI_ERR, no environment).
  void RefuseAttaches(int count);
  // Attaches wait, from now until ReleaseAttaches(), before they do
  // anything else (a bounded wait: 20 s).
  void HoldAttaches();
  void ReleaseAttaches();
  // How many attaches are waiting now.
  int HeldAttaches() const;
  // The next `count` GetEnv calls answer `result` with no environment.
  void AnswerGetEnv(int count, jint result);
  // The next `count` detaches detach the thread, as asked, but report
  // `result` instead of JNI_OK.
  void ReportDetachFailures(int count, jint result);

  // Local references made by GetObjectClass, NewString and NewStringUTF on
  // the recorded environments, and non-null ones given to DeleteLocalRef.
  int LocalRefsMade() const;
  int LocalRefsDeleted() const;

  std::vector<Event> Events() const;
  // Just the `what` of Events().
  std::vector<std::string> What() const;
  int Count(const std::string& what) const;
};

}  // namespace java_testing

#endif  // JAVA_TEST_COUNTING_JAVA_VM_H_
