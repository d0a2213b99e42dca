// ToolkitLibrary's addEventListener and removeEventListener: subscriptions
// of Java objects to the key events of a listener key, through the Java
// instance of the listener registry.

#include <jni.h>

#include <memory>
#include <string>

#include "com_morvane_trellmoor_internal_ToolkitLibrary.h"
#include "java/key_events/java_key_event_listener.h"
#include "java/runtime/jni_string.h"
#include "native/key_events/event_listener_registry.h"

namespace {

using JavaKeyEventListenerRegistry =
    EventListenerRegistry<JavaKeyEventListener>;

}  // namespace

JNIEXPORT void JNICALL
Java_com_morvane_trellmoor_internal_ToolkitLibrary_addEventListener(
    JNIEnv* env,
    jclass,
    jobject listener,
    jstring name,
    jlong key) {
  JavaKeyEventListenerRegistry* registry = JavaKeyEventListenerRegistry::Get();
  const std::string name_text = JniString(env, name).ToStdString();
  // The VM could not give the name's characters or a reference (out of
  // memory): subscribe nothing and leave its exception to the caller.
  if (env->ExceptionCheck()) {
    return;
  }
  jobject subscriber = env->NewGlobalRef(listener);
  if (env->ExceptionCheck()) {
    return;
  }
  // Called, if at all, inside Add() on this thread: `env` is not kept.
  const JavaKeyEventListenerRegistry::ListenerFactory factory = [env, key] {
    return std::make_unique<JavaKeyEventListener>(env, key);
  };
  // From here the registry owns the reference: subscribed, or deleted when
  // the new listener cannot start.
  registry->Add(key, factory, subscriber, name_text);
}

JNIEXPORT void JNICALL
Java_com_morvane_trellmoor_internal_ToolkitLibrary_removeEventListener(
    JNIEnv* env,
    jclass,
    jstring name,
    jlong key) {
  const std::string name_text = JniString(env, name).ToStdString();
  if (env->ExceptionCheck()) {
    return;
  }
  JavaKeyEventListenerRegistry::Get()->Remove(name_text, key);
}
