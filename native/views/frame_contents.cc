/*
 * Writes a frame to a layer through plain property setters, four with a border and two without, so
 * the caller's transaction is what groups them.
 */
#include "native/views/frame_contents.h"

#include "platform/appkit/ns_color.h"

void ApplyLightGrayBorder(CALayer* layer, bool show_border) {
  if (!show_border) {
    return;
  }
  layer->setBorderColor(NSColor::lightGrayColor()->CGColor());
  layer->setBorderWidth(1.0);
}

void ShowFrameContents(CALayer* layer,
                       NSObject* contents,
                       float scale,
                       bool show_border) {
  layer->setContentsScale(scale);
  layer->setContents(contents);
  ApplyLightGrayBorder(layer, show_border);
}
