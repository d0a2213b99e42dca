/*
 * Guards the client pointer, the marked text and the discard counts with one lock, so that a
 * reader never sees the text dropped but the call not yet counted.
 */
#include "platform/appkit/ns_text_input_context.h"

#include "platform/dispatch/dispatch.h"

NSTextInputContext::NSTextInputContext() = default;

NSTextInputContext::~NSTextInputContext() = default;

NSTextInputContext* NSTextInputContext::initWithClient(NSView* client) {
  MutexLock lock(&mutex_);
  client_ = client;
  return this;
}

NSView* NSTextInputContext::client() const {
  MutexLock lock(&mutex_);
  return client_;
}

void NSTextInputContext::discardMarkedText() {
  const bool on_main_thread = pthread_main_np() == 1;
  MutexLock lock(&mutex_);
  marked_text_.clear();
  // A call counts even when there is no marked text.
  ++discards_;
  if (!on_main_thread) {
    ++discards_off_main_thread_;
  }
}
