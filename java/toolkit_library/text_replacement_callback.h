// TextReplacementCallback: hands the text that the user accepted in a
// correction indicator to a Java object's accept(Object), from a thread that
// the Java VM does not know.

#ifndef JAVA_TOOLKIT_LIBRARY_TEXT_REPLACEMENT_CALLBACK_H_
#define JAVA_TOOLKIT_LIBRARY_TEXT_REPLACEMENT_CALLBACK_H_

#include <jni.h>

// Copies share the one global reference `callback`; destroying any of them
// releases nothing. The reference is deleted by the call, so exactly one
// copy is called exactly once (the correction indicator does so).
struct TextReplacementCallback {
  // The VM of the call that made the callback.
  JavaVM* vm;
  // A global reference to the Java callback object.
  jobject callback;

  // Attaches the calling thread, calls `callback.accept(String)` with
  // `text` (UTF-8, null taken as "") carried into Java as UTF-16, deletes
  // the global reference and detaches. When the attach fails nothing else
  // happens (the reference stays). An object without accept(Object) is not
  // called. A Java exception raised here has no Java caller to go to: it is
  // cleared, so the calls after it are made with none pending.
  void operator()(const char* text) const;
};

#endif  // JAVA_TOOLKIT_LIBRARY_TEXT_REPLACEMENT_CALLBACK_H_
