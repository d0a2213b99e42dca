// The Java key-event listener: the key's monitor hands each event, on the
// main thread, to the key's worker, which calls every subscribed object.

#ifndef JAVA_KEY_EVENTS_JAVA_KEY_EVENT_LISTENER_H_
#define JAVA_KEY_EVENTS_JAVA_KEY_EVENT_LISTENER_H_

#include <jni.h>
#include <stdint.h>

#include <memory>
#include <string>

#include "java/key_events/java_event_listener.h"
#include "native/key_events/key_event_monitor.h"
#include "platform/appkit/ns_event.h"

// One per listener key, made by addEventListener's factory on the Java thread
// of the key's first subscription, which also installs the monitor there
// (Start). The main thread only copies each event's values and texts into a
// KeyEventTask and posts it: it never calls into Java and never waits. The
// worker calls onKeyboardEvent of each subscribed object in subscription
// order, event after event in the order the main thread saw them.
//
// Stop() stops the runner first, so that the events the monitor still hands
// over until its removal has run on the main thread are refused, then the
// monitor. The listener may be destroyed on the thread of the registry call
// that ends it, on the main thread (after a delivery's temporary reference)
// or on its worker (after the last task that held it); nothing waits.
class JavaKeyEventListener final : public JavaEventListener {
 public:
  JavaKeyEventListener(JNIEnv* env, int64_t key);
  ~JavaKeyEventListener() override;

  // Makes and installs the monitor on the calling thread. False when the
  // listener has no worker (its thread could not be made, or could not
  // attach), so that the registry hands the subscriber back for deletion
  // rather than keep a subscription that nothing would ever call.
  bool Start() override;
  void Stop() override;

  // The monitor's callback, on the main thread: posts the event's task.
  void OnKeyEvent(NSEvent* event, bool input_method_active);

  // Calls `method_name` of every subscribed object, on the thread that runs
  // the task with its `env`; `characters` and `characters_ignoring_modifiers`
  // are local references, null when they could not be made.
  void DispatchKeyEvent(const std::string& method_name,
                        const std::string& signature,
                        JNIEnv* env,
                        uint64_t type,
                        uint64_t modifier_flags,
                        bool is_a_repeat,
                        uint32_t key_code,
                        jstring characters,
                        jstring characters_ignoring_modifiers,
                        bool input_method_active);

 private:
  // Null until Start().
  std::unique_ptr<KeyEventMonitor> monitor;
};

#endif  // JAVA_KEY_EVENTS_JAVA_KEY_EVENT_LISTENER_H_
