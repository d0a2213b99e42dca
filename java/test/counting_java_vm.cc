#include "java/test/counting_java_vm.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "java/test/embedded_java_vm.h"

namespace java_testing {

namespace {

struct Recording {
  std::mutex mutex;
  std::vector<ScopedCountingJavaVm::Event> events;
  std::condition_variable attach_released;
  bool hold_attaches = false;
  int held_attaches = 0;
  int attaches_to_refuse = 0;
  int local_refs_made = 0;
  int local_refs_deleted = 0;
  int get_env_answers = 0;
  jint get_env_result = JNI_OK;
  int detach_failures = 0;
  jint detach_result = JNI_OK;
};

Recording* g_recording = nullptr;
JavaVM* g_real_vm = nullptr;
const JNINativeInterface_* g_real_env_table = nullptr;
JNIInvokeInterface_ g_vm_table;
JavaVM g_vm;
// The environment table of threads attached through g_vm, and of the
// VM-creating thread.
JNINativeInterface_ g_env_table;
JNIEnv* g_main_env = nullptr;

void Record(const char* what) {
  std::lock_guard<std::mutex> lock(g_recording->mutex);
  g_recording->events.push_back({what, std::this_thread::get_id()});
}

jint JNICALL AttachCurrentThread(JavaVM*, void** penv, void* args) {
  {
    std::unique_lock<std::mutex> lock(g_recording->mutex);
    ++g_recording->held_attaches;
    g_recording->attach_released.wait_for(lock, std::chrono::seconds(20), [] {
      return !g_recording->hold_attaches;
    });
    --g_recording->held_attaches;
    if (g_recording->attaches_to_refuse > 0) {
      --g_recording->attaches_to_refuse;
      g_recording->events.push_back(
          {"attach refused", std::this_thread::get_id()});
      *penv = nullptr;
      return JNI_ERR;
    }
  }
  jint result = g_real_vm->AttachCurrentThread(penv, args);
  if (result == JNI_OK) {
    JNIEnv* env = static_cast<JNIEnv*>(*penv);
    // Every thread of the VM shares one table; a thread attached before
    // keeps the one it was given.
    if (env->functions == g_real_env_table) {
      env->functions = &g_env_table;
    }
    Record("attach");
  }
  return result;
}

jint JNICALL AttachCurrentThreadAsDaemon(JavaVM*, void** penv, void* args) {
  Record("attach daemon");
  return g_real_vm->AttachCurrentThreadAsDaemon(penv, args);
}

jint JNICALL DetachCurrentThread(JavaVM*) {
  jint result = g_real_vm->DetachCurrentThread();
  std::lock_guard<std::mutex> lock(g_recording->mutex);
  g_recording->events.push_back({"detach", std::this_thread::get_id()});
  if (result == JNI_OK && g_recording->detach_failures > 0) {
    --g_recording->detach_failures;
    return g_recording->detach_result;
  }
  return result;
}

jint JNICALL GetEnv(JavaVM*, void** penv, jint version) {
  {
    std::lock_guard<std::mutex> lock(g_recording->mutex);
    if (g_recording->get_env_answers > 0) {
      --g_recording->get_env_answers;
      *penv = nullptr;
      return g_recording->get_env_result;
    }
  }
  return g_real_vm->GetEnv(penv, version);
}

jint JNICALL DestroyJavaVM(JavaVM*) {
  return g_real_vm->DestroyJavaVM();
}

void JNICALL DeleteGlobalRef(JNIEnv* env, jobject ref) {
  g_real_env_table->DeleteGlobalRef(env, ref);
  Record("delete");
}

void CountLocalRef(jobject ref, int Recording::*counter) {
  if (ref) {
    std::lock_guard<std::mutex> lock(g_recording->mutex);
    ++(g_recording->*counter);
  }
}

jclass JNICALL GetObjectClass(JNIEnv* env, jobject object) {
  jclass made = g_real_env_table->GetObjectClass(env, object);
  CountLocalRef(made, &Recording::local_refs_made);
  return made;
}

jstring JNICALL NewString(JNIEnv* env, const jchar* units, jsize length) {
  jstring made = g_real_env_table->NewString(env, units, length);
  CountLocalRef(made, &Recording::local_refs_made);
  return made;
}

jstring JNICALL NewStringUTF(JNIEnv* env, const char* bytes) {
  jstring made = g_real_env_table->NewStringUTF(env, bytes);
  CountLocalRef(made, &Recording::local_refs_made);
  return made;
}

void JNICALL DeleteLocalRef(JNIEnv* env, jobject ref) {
  CountLocalRef(ref, &Recording::local_refs_deleted);
  g_real_env_table->DeleteLocalRef(env, ref);
}

jint JNICALL GetJavaVM(JNIEnv*, JavaVM** vm) {
  *vm = &g_vm;
  return JNI_OK;
}

}  // namespace

ScopedCountingJavaVm::ScopedCountingJavaVm() {
  g_recording = new Recording();
  g_real_vm = EmbeddedJavaVm();
  g_main_env = EmbeddedJavaEnv();
  g_real_env_table = g_main_env->functions;

  g_vm_table = *g_real_vm->functions;
  g_vm_table.AttachCurrentThread = AttachCurrentThread;
  g_vm_table.AttachCurrentThreadAsDaemon = AttachCurrentThreadAsDaemon;
  g_vm_table.DetachCurrentThread = DetachCurrentThread;
  g_vm_table.GetEnv = GetEnv;
  g_vm_table.DestroyJavaVM = DestroyJavaVM;
  g_vm.functions = &g_vm_table;

  g_env_table = *g_real_env_table;
  g_env_table.DeleteGlobalRef = DeleteGlobalRef;
  g_env_table.GetJavaVM = GetJavaVM;
  g_env_table.GetObjectClass = GetObjectClass;
  g_env_table.NewString = NewString;
  g_env_table.NewStringUTF = NewStringUTF;
  g_env_table.DeleteLocalRef = DeleteLocalRef;
  g_main_env->functions = &g_env_table;
}

ScopedCountingJavaVm::~ScopedCountingJavaVm() {
  g_main_env->functions = g_real_env_table;
  delete g_recording;
  g_recording = nullptr;
}

JavaVM* ScopedCountingJavaVm::vm() {
  return &g_vm;
}

void ScopedCountingJavaVm::RefuseAttaches(int count) {
  std::lock_guard<std::mutex> lock(g_recording->mutex);
  g_recording->attaches_to_refuse = count;
}

void ScopedCountingJavaVm::HoldAttaches() {
  std::lock_guard<std::mutex> lock(g_recording->mutex);
  g_recording->hold_attaches = true;
}

void ScopedCountingJavaVm::ReleaseAttaches() {
  {
    std::lock_guard<std::mutex> lock(g_recording->mutex);
    g_recording->hold_attaches = false;
  }
  g_recording->attach_released.notify_all();
}

int ScopedCountingJavaVm::HeldAttaches() const {
  std::lock_guard<std::mutex> lock(g_recording->mutex);
  return g_recording->held_attaches;
}

void ScopedCountingJavaVm::AnswerGetEnv(int count, jint result) {
  std::lock_guard<std::mutex> lock(g_recording->mutex);
  g_recording->get_env_answers = count;
  g_recording->get_env_result = result;
}

void ScopedCountingJavaVm::ReportDetachFailures(int count, jint result) {
  std::lock_guard<std::mutex> lock(g_recording->mutex);
  g_recording->detach_failures = count;
  g_recording->detach_result = result;
}

int ScopedCountingJavaVm::LocalRefsMade() const {
  std::lock_guard<std::mutex> lock(g_recording->mutex);
  return g_recording->local_refs_made;
}

int ScopedCountingJavaVm::LocalRefsDeleted() const {
  std::lock_guard<std::mutex> lock(g_recording->mutex);
  return g_recording->local_refs_deleted;
}

std::vector<ScopedCountingJavaVm::Event> ScopedCountingJavaVm::Events() const {
  std::lock_guard<std::mutex> lock(g_recording->mutex);
  return g_recording->events;
}

std::vector<std::string> ScopedCountingJavaVm::What() const {
  std::vector<std::string> what;
  for (const Event& event : Events()) {
    what.push_back(event.what);
  }
  return what;
}

int ScopedCountingJavaVm::Count(const std::string& what) const {
  std::vector<std::string> all = What();
  return static_cast<int>(std::count(all.begin(), all.end(), what));
}

}  // namespace java_testing
