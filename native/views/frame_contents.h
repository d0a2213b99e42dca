// What a native view's layer shows: a frame's contents and the border that
// marks the view when the caller asks for one.

#ifndef NATIVE_VIEWS_FRAME_CONTENTS_H_
#define NATIVE_VIEWS_FRAME_CONTENTS_H_

#include "platform/quartz_core/ca_layer.h"

// With `show_border`, gives `layer` the CGColor of NSColor's lightGrayColor
// as border colour and a border width of 1.0. Without it the border is left
// as it is: an earlier border stays, and nothing ever removes one.
void ApplyLightGrayBorder(CALayer* layer, bool show_border);

// Makes `contents` (an IOSurface or an image) what `layer` shows at contents
// scale `scale`, then applies the border rule. The layer releases what it
// showed before.
void ShowFrameContents(CALayer* layer,
                       NSObject* contents,
                       float scale,
                       bool show_border);

#endif  // NATIVE_VIEWS_FRAME_CONTENTS_H_
