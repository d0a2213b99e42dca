// The listener design over Java objects: subscribers are global references,
// called, and deleted, on the listener's own worker thread.

#ifndef JAVA_KEY_EVENTS_JAVA_EVENT_LISTENER_H_
#define JAVA_KEY_EVENTS_JAVA_EVENT_LISTENER_H_

#include <jni.h>
#include <stdint.h>

#include "java/runtime/jni_task_runner.h"
#include "native/key_events/event_listener.h"

// A listener of one key whose subscribers are JNI global references to Java
// listener objects. It owns a JniTaskRunner whose worker, attached to the VM
// for its whole life, makes every call into Java for the key and deletes the
// references of removed subscriptions, behind the tasks posted before them.
// Stop() stops the runner, which does not wait for the worker: a listener
// may be stopped and destroyed on any thread, its own worker included.
class JavaEventListener : public EventListener<jobject> {
 public:
  ~JavaEventListener() override = default;

  void Stop() override;
  // Deletes `subscriber` through the runner (Running: on the worker;
  // Stopping: by the worker as it ends; Finished: here).
  void ReleaseSubscriber(jobject subscriber) override;

 protected:
  // `env` is the creating thread's, used only to obtain the Java VM; the
  // worker starts at once.
  JavaEventListener(JNIEnv* env, int64_t key);

  JniTaskRunner runner;
};

#endif  // JAVA_KEY_EVENTS_JAVA_EVENT_LISTENER_H_
