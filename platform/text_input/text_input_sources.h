// Text input sources: the current keyboard input source (a keyboard layout
// or an input method) and its properties.

#ifndef PLATFORM_TEXT_INPUT_TEXT_INPUT_SOURCES_H_
#define PLATFORM_TEXT_INPUT_TEXT_INPUT_SOURCES_H_

#include <string>

#include "platform/foundation/cf_base.h"
#include "platform/foundation/ns_data.h"
#include "platform/foundation/ns_object.h"
#include "platform/foundation/ns_string.h"
#include "platform/foundation/scoped_typeref.h"

// One input source. A keyboard layout carries Unicode key-layout data; an
// input method carries none.
class TISInputSource : public NSObject {
 public:
  TISInputSource(NSString* input_source_id, NSData* unicode_key_layout_data);

  NSString* inputSourceID() const { return input_source_id_.get(); }
  // Nil for an input method.
  NSData* unicodeKeyLayoutData() const {
    return unicode_key_layout_data_.get();
  }

 protected:
  ~TISInputSource() override;

 private:
  const ScopedTypeRef<NSString*> input_source_id_;
  const ScopedTypeRef<NSData*> unicode_key_layout_data_;
};
using TISInputSourceRef = const TISInputSource*;

// Property keys of TISGetInputSourceProperty.
extern const CFStringRef kTISPropertyUnicodeKeyLayoutData;
extern const CFStringRef kTISPropertyInputSourceID;

// The current keyboard input source, with a reference that the caller
// releases with CFRelease; null when there is none. Any thread.
TISInputSourceRef TISCopyCurrentKeyboardInputSource();

// The value of `property_key` for `source`, not retained (it lives as long
// as the source): a CFDataRef for kTISPropertyUnicodeKeyLayoutData (null
// for an input method), a CFStringRef for kTISPropertyInputSourceID; null
// for any other key. A null `source` aborts, as it crashes on the platform.
void* TISGetInputSourceProperty(TISInputSourceRef source,
                                CFStringRef property_key);

#endif  // PLATFORM_TEXT_INPUT_TEXT_INPUT_SOURCES_H_
