// The exported text-correction function of native/toolkit.h.

#include "native/text_correction/correction_indicator_state.h"
#include "native/toolkit.h"
#include "platform/foundation/ns_array.h"
#include "platform/foundation/ns_geometry.h"
#include "platform/foundation/ns_string.h"

namespace {

// A string object for a caller's text; nil for a null or malformed one.
NSString* StringOf(const char* text) {
  return NSString::stringWithUTF8String(text);
}

}  // namespace

void show_text_completion_menu(NSView* view,
                               int32_t x,
                               int32_t y,
                               int32_t width,
                               int32_t height,
                               const char* primary,
                               const char* const* alternatives,
                               int32_t count,
                               const TextCompletionCallback& callback) {
  // A null or malformed primary text still shows the indicator, with an
  // empty text, so that the callback is completed as for any other request.
  NSString* primary_string = StringOf(primary);
  if (!primary_string) {
    primary_string = StringOf("");
  }
  const int32_t alternative_count = alternatives && count > 0 ? count : 0;
  NSMutableArray* alternative_strings =
      NSMutableArray::arrayWithCapacity(alternative_count);
  for (int32_t i = 0; i < alternative_count; ++i) {
    // A null or malformed alternative is left out: the list never holds nil.
    if (NSString* alternative = StringOf(alternatives[i])) {
      alternative_strings->addObject(alternative);
    }
  }
  NSRect screen_rect =
      NSMakeRect(static_cast<double>(x), static_cast<double>(y),
                 static_cast<double>(width), static_cast<double>(height));
  TextCompletionCallback copy = callback;
  CorrectionIndicatorState::Get()->Show(view, primary_string,
                                        alternative_strings, copy, screen_rect);
}
