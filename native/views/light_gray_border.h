// The border that marks a native view's frame when the caller asks for one.

#ifndef NATIVE_VIEWS_LIGHT_GRAY_BORDER_H_
#define NATIVE_VIEWS_LIGHT_GRAY_BORDER_H_

#include "platform/quartz_core/ca_layer.h"

// With `show_border`, gives `layer` the CGColor of NSColor's lightGrayColor
// as border colour and a border width of 1.0. Without it the border is left
// as it is: an earlier border stays, and nothing ever removes one.
void ApplyLightGrayBorder(CALayer* layer, bool show_border);

#endif  // NATIVE_VIEWS_LIGHT_GRAY_BORDER_H_
