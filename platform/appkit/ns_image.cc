/*
 * Keeps one retained CGImage with its size and hands that same image back for whatever rectangle
 * is proposed.
 */
#include "platform/appkit/ns_image.h"

NSImage::NSImage() = default;

NSImage::~NSImage() = default;

NSImage* NSImage::initWithCGImage(CGImageRef image, NSSize size) {
  image_.reset(image, OwnershipPolicy::kRetain);
  // Only a size that is zero both ways is replaced: 0 by 20 stays 0 by 20.
  if (size.width == 0 && size.height == 0 && image) {
    size = NSMakeSize(static_cast<CGFloat>(CGImageGetWidth(image)),
                      static_cast<CGFloat>(CGImageGetHeight(image)));
  }
  size_ = size;
  return this;
}

NSSize NSImage::size() const {
  return size_;
}

CGImageRef NSImage::CGImageForProposedRect(NSRect* proposed_rect,
                                           NSObject* context,
                                           NSObject* hints) const {
  return image_.get();
}
