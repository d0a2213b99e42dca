// NSTextInputContext: the link between a text view and the input method,
// which holds the view's marked text (the composition in progress). The
// desktop control (platform/testing/text_input.h) composes text as the user
// would and reads what the system did to it.

#ifndef PLATFORM_APPKIT_NS_TEXT_INPUT_CONTEXT_H_
#define PLATFORM_APPKIT_NS_TEXT_INPUT_CONTEXT_H_

#include <stddef.h>

#include <string>

#include "base/mutex.h"
#include "base/thread_annotations.h"
#include "platform/foundation/ns_object.h"

class NSView;

// Every method is thread-safe; discardMarkedText belongs on the main thread
// (the context counts calls made elsewhere).
class NSTextInputContext : public NSObject {
 public:
  NSTextInputContext();

  // `client` is the view that owns the context, not retained. Returns this
  // context.
  NSTextInputContext* initWithClient(NSView* client);
  NSView* client() const;

  // Ends the composition: the input method drops the marked text.
  void discardMarkedText();

 protected:
  ~NSTextInputContext() override;

 private:
  friend struct TextInputContextAccess;

  mutable Mutex mutex_;
  NSView* client_ GUARDED_BY(mutex_) = nullptr;
  std::string marked_text_ GUARDED_BY(mutex_);
  size_t discards_ GUARDED_BY(mutex_) = 0;
  size_t discards_off_main_thread_ GUARDED_BY(mutex_) = 0;
};

#endif  // PLATFORM_APPKIT_NS_TEXT_INPUT_CONTEXT_H_
