#include "java/key_events/java_event_listener.h"

JavaEventListener::JavaEventListener(JNIEnv* env, int64_t key)
    : EventListener<jobject>(key), runner(env) {}

void JavaEventListener::Stop() {
  runner.Stop();
}

void JavaEventListener::ReleaseSubscriber(jobject subscriber) {
  runner.ReleaseGlobalRef(subscriber);
}
