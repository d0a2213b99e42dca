/*
 * Sets colour and width together, because a layer's default border width of 0 draws nothing.
 */
#include "native/views/light_gray_border.h"

#include "platform/appkit/ns_color.h"

void ApplyLightGrayBorder(CALayer* layer, bool show_border) {
  if (!show_border) {
    return;
  }
  layer->setBorderColor(NSColor::lightGrayColor()->CGColor());
  layer->setBorderWidth(1.0);
}
