/*
 * Answers the TIS calls and the desktop controls from one shared Sources object. The controls
 * choose a kind; TISCopyCurrentKeyboardInputSource returns the matching source with a reference
 * added, which CFRelease gives back. Outstanding copies are worked out from the sources' retain
 * counts, so no list of them is kept.
 */
#include "platform/text_input/text_input_sources.h"

#include <stdio.h>
#include <stdlib.h>

#include "base/mutex.h"
#include "base/no_destructor.h"
#include "base/thread_annotations.h"
#include "platform/text_input/input_source_state.h"

const CFStringRef kTISPropertyUnicodeKeyLayoutData =
    NSString::constantString("TISPropertyUnicodeKeyLayoutData");
const CFStringRef kTISPropertyInputSourceID =
    NSString::constantString("TISPropertyInputSourceID");

namespace {

// The two sources are made once and kept, one reference each, for good:
// every further reference is a copy that someone has not released yet.
class Sources {
 public:
  Sources() {
    // A few bytes stand for the layout's key tables.
    static const uint8_t kLayout[] = {'u', 'c', 'h', 'r'};
    layout_.reset(NSObject::alloc<TISInputSource>(
                      NSString::constantString("com.apple.keylayout.US"),
                      NSData::dataWithBytes(kLayout, sizeof(kLayout))),
                  OwnershipPolicy::kAssume);
    // The null layout data is what makes this an input method to callers: the layout key then
    // reads as null.
    input_method_.reset(
        NSObject::alloc<TISInputSource>(
            NSString::constantString(
                "com.apple.inputmethod.Kotoeri.RomajiTyping.Japanese"),
            nullptr),
        OwnershipPolicy::kAssume);
  }

  // Chooses and retains under one lock, so a concurrent SetKind falls wholly before or after it.
  // kNone returns before the counter, which therefore counts only sources handed out.
  TISInputSourceRef Copy() EXCLUDES(mutex_) {
    MutexLock lock(&mutex_);
    TISInputSource* source = nullptr;
    switch (kind_) {
      case InputSourceKind::kKeyboardLayout:
        source = layout_.get();
        break;
      case InputSourceKind::kInputMethod:
        source = input_method_.get();
        break;
      case InputSourceKind::kNone:
        return nullptr;
    }
    ++copies_made_;
    source->retain();
    return source;
  }

  // Changes later copies only; a copy already handed out keeps its source.
  void SetKind(InputSourceKind kind) EXCLUDES(mutex_) {
    MutexLock lock(&mutex_);
    kind_ = kind;
  }

  InputSourceKind Kind() EXCLUDES(mutex_) {
    MutexLock lock(&mutex_);
    return kind_;
  }

  // Leaves out the one reference that each holder keeps. With two copies of the layout and one of
  // the input method: 3 - 1 + 2 - 1 = 3. The counts are read one after the other without the
  // mutex, so the sum is exact only while no thread copies or releases.
  size_t Outstanding() {
    return layout_->retainCount() - 1 + input_method_->retainCount() - 1;
  }

  uint64_t CopiesMade() EXCLUDES(mutex_) {
    MutexLock lock(&mutex_);
    return copies_made_;
  }

 private:
  // Set once in the constructor.
  ScopedTypeRef<TISInputSource*> layout_;
  ScopedTypeRef<TISInputSource*> input_method_;
  // Guards the kind and the copy counter, not the two holders.
  Mutex mutex_;
  InputSourceKind kind_ GUARDED_BY(mutex_) = InputSourceKind::kKeyboardLayout;
  uint64_t copies_made_ GUARDED_BY(mutex_) = 0;
};

// Built on the first call and never destroyed, so it can still be used during exit.
Sources* TheSources() {
  static NoDestructor<Sources> sources;
  return sources.get();
}

}  // namespace

TISInputSource::TISInputSource(NSString* input_source_id,
                               NSData* unicode_key_layout_data)
    : input_source_id_(input_source_id, OwnershipPolicy::kRetain),
      unicode_key_layout_data_(unicode_key_layout_data,
                               OwnershipPolicy::kRetain) {}

TISInputSource::~TISInputSource() = default;

TISInputSourceRef TISCopyCurrentKeyboardInputSource() {
  return TheSources()->Copy();
}

void* TISGetInputSourceProperty(TISInputSourceRef source,
                                CFStringRef property_key) {
  if (!source) {
    fprintf(stderr, "platform: TISGetInputSourceProperty of a null source\n");
    abort();
  }
  // Compares by isEqual, so an equal string that is another object matches too; a null key skips
  // both comparisons.
  if (property_key && property_key->isEqual(kTISPropertyUnicodeKeyLayoutData)) {
    return const_cast<NSData*>(source->unicodeKeyLayoutData());
  }
  if (property_key && property_key->isEqual(kTISPropertyInputSourceID)) {
    return const_cast<NSString*>(source->inputSourceID());
  }
  return nullptr;
}

void SetCurrentInputSourceKind(InputSourceKind kind) {
  TheSources()->SetKind(kind);
}

InputSourceKind CurrentInputSourceKind() {
  return TheSources()->Kind();
}

size_t OutstandingInputSourceCopies() {
  return TheSources()->Outstanding();
}

uint64_t InputSourceCopiesMade() {
  return TheSources()->CopiesMade();
}
