// Desktop controls of text input: a view that takes text input, and the
// input method's side of its context.

#ifndef PLATFORM_TESTING_TEXT_INPUT_H_
#define PLATFORM_TESTING_TEXT_INPUT_H_

#include <stddef.h>

#include <string>

#include "platform/appkit/ns_text_input_context.h"
#include "platform/appkit/ns_view.h"
#include "platform/foundation/ns_geometry.h"
#include "platform/testing/main_thread.h"

namespace platform_testing {

// A view with an input context of its own, as a text view of the
// application has.
class TextInputView : public NSView {
 public:
  TextInputView();
  NSTextInputContext* inputContext() const override;

 protected:
  ~TextInputView() override;

 private:
  const ScopedTypeRef<NSTextInputContext*> context_;
};

// A new TextInputView with `frame`; the reference is dropped on the main
// thread.
MainThreadRef<NSView*> NewTextInputView(NSRect frame);

// The user composes `text` (UTF-8) in the input method: it becomes the
// context's marked text.
void SetMarkedText(NSTextInputContext* context, const std::string& text);
// The marked text, empty when there is none.
std::string MarkedText(const NSTextInputContext* context);
// discardMarkedText calls so far, and those made off the main thread.
size_t MarkedTextDiscards(const NSTextInputContext* context);
size_t MarkedTextDiscardsOffMainThread(const NSTextInputContext* context);

}  // namespace platform_testing

#endif  // PLATFORM_TESTING_TEXT_INPUT_H_
