/*
 * Gives tests a view that owns an input context, and the input method's side of such a context.
 * The free functions go through TextInputContextAccess, which touches the context's own fields
 * under the context's mutex.
 */
#include "platform/testing/text_input.h"

// Each call locks for a single read or write, so two counts read one after the other may have a
// discard between them.
struct TextInputContextAccess {
  static void SetMarkedText(NSTextInputContext* context,
                            const std::string& text) {
    MutexLock lock(&context->mutex_);
    context->marked_text_ = text;
  }
  static std::string MarkedText(const NSTextInputContext* context) {
    MutexLock lock(&context->mutex_);
    // The copy is made before the lock is released, so the caller never holds a reference into
    // guarded text.
    return context->marked_text_;
  }
  static size_t Discards(const NSTextInputContext* context) {
    MutexLock lock(&context->mutex_);
    return context->discards_;
  }
  static size_t DiscardsOffMainThread(const NSTextInputContext* context) {
    MutexLock lock(&context->mutex_);
    return context->discards_off_main_thread_;
  }
};

namespace platform_testing {

TextInputView::TextInputView()
    : context_(NSObject::alloc<NSTextInputContext>(),
               OwnershipPolicy::kAssume) {
  // The view passes itself as client while still under construction, before NewTextInputView calls
  // initWithFrame.
  context_->initWithClient(this);
}

TextInputView::~TextInputView() = default;

NSTextInputContext* TextInputView::inputContext() const {
  return context_.get();
}

MainThreadRef<NSView*> NewTextInputView(NSRect frame) {
  // Takes over the reference from alloc without adding one.
  MainThreadRef<NSView*> view(NSObject::alloc<TextInputView>(),
                              OwnershipPolicy::kAssume);
  view->initWithFrame(frame);
  return view;
}

void SetMarkedText(NSTextInputContext* context, const std::string& text) {
  TextInputContextAccess::SetMarkedText(context, text);
}

std::string MarkedText(const NSTextInputContext* context) {
  return TextInputContextAccess::MarkedText(context);
}

size_t MarkedTextDiscards(const NSTextInputContext* context) {
  return TextInputContextAccess::Discards(context);
}

size_t MarkedTextDiscardsOffMainThread(const NSTextInputContext* context) {
  return TextInputContextAccess::DiscardsOffMainThread(context);
}

}  // namespace platform_testing
