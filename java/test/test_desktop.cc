// libtoolkit_test_desktop.so: the natives of the Java tests' TestDesktop for
// shared memory, bootstrap services and the load hook. Test-only; it reaches
// libtoolkit.so only as another process or the platform would.

#include <dlfcn.h>
#include <jni.h>
#include <stdint.h>
#include <sys/mman.h>

#include <string>
#include <vector>

#include "com_morvane_trellmoor_internal_TestDesktop.h"
#include "native/shared_memory/testing/scoped_shm_object.h"
#include "native/shared_memory/testing/shrinking_writer.h"
#include "platform/mach/bootstrap.h"
#include "platform/mach/mach_port.h"

using native_testing::ShrinkShmObject;

using native_testing::CreateShmObject;
using native_testing::ShmObjectExists;

namespace {

std::vector<uint8_t> BytesOf(JNIEnv* env, jbyteArray array) {
  std::vector<uint8_t> bytes(env->GetArrayLength(array));
  env->GetByteArrayRegion(array, 0, bytes.size(),
                          reinterpret_cast<jbyte*>(bytes.data()));
  return bytes;
}

// An object name: the array's bytes exactly as they are.
std::string NameOf(JNIEnv* env, jbyteArray array) {
  std::vector<uint8_t> bytes = BytesOf(env, array);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

JNIEXPORT jboolean JNICALL
Java_com_morvane_trellmoor_internal_TestDesktop_createSharedMemory(
    JNIEnv* env,
    jclass,
    jbyteArray name,
    jbyteArray contents) {
  return CreateShmObject(NameOf(env, name), BytesOf(env, contents));
}

JNIEXPORT jboolean JNICALL
Java_com_morvane_trellmoor_internal_TestDesktop_sharedMemoryExists(
    JNIEnv* env,
    jclass,
    jbyteArray name) {
  return ShmObjectExists(NameOf(env, name));
}

JNIEXPORT void JNICALL
Java_com_morvane_trellmoor_internal_TestDesktop_removeSharedMemory(
    JNIEnv* env,
    jclass,
    jbyteArray name) {
  shm_unlink(NameOf(env, name).c_str());
}

JNIEXPORT jboolean JNICALL
Java_com_morvane_trellmoor_internal_TestDesktop_shrinkSharedMemory(
    JNIEnv* env,
    jclass,
    jbyteArray name,
    jint size) {
  return ShrinkShmObject(NameOf(env, name), size);
}

JNIEXPORT jboolean JNICALL
Java_com_morvane_trellmoor_internal_TestDesktop_bootstrapServiceExists(
    JNIEnv* env,
    jclass,
    jbyteArray name) {
  mach_port_t port = MACH_PORT_NULL;
  if (bootstrap_look_up(bootstrap_port, NameOf(env, name).c_str(), &port) !=
      BOOTSTRAP_SUCCESS) {
    return JNI_FALSE;
  }
  // In this process the look-up adds a send right to the service's own port.
  mach_port_deallocate(mach_task_self(), port);
  return JNI_TRUE;
}

JNIEXPORT jint JNICALL
Java_com_morvane_trellmoor_internal_TestDesktop_callToolkitLoadHook(
    JNIEnv* env,
    jclass,
    jboolean with_vm) {
  // RTLD_NOLOAD: only the library that the VM has loaded is found.
  void* toolkit = dlopen("libtoolkit.so", RTLD_NOW | RTLD_NOLOAD);
  if (!toolkit) {
    return -1;
  }
  using LoadHook = jint (*)(JavaVM*, void*);
  auto load_hook = reinterpret_cast<LoadHook>(dlsym(toolkit, "JNI_OnLoad"));
  JavaVM* vm = nullptr;
  if (with_vm) {
    env->GetJavaVM(&vm);
  }
  jint version = load_hook ? load_hook(vm, nullptr) : -1;
  dlclose(toolkit);
  return version;
}
