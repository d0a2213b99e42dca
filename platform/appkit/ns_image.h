// NSImage: here an image made from one CGImage.

#ifndef PLATFORM_APPKIT_NS_IMAGE_H_
#define PLATFORM_APPKIT_NS_IMAGE_H_

#include "platform/core_graphics/cg_image.h"
#include "platform/foundation/ns_geometry.h"
#include "platform/foundation/ns_object.h"
#include "platform/foundation/scoped_typeref.h"

// Initialised once, on the thread that allocated it, before it is shared;
// afterwards immutable and safe to read from any thread.
class NSImage : public NSObject {
 public:
  NSImage();

  // Retains `image`; `size` is the image's size in points, and a zero size
  // means the CGImage's size in pixels. Returns this image.
  NSImage* initWithCGImage(CGImageRef image, NSSize size);

  NSSize size() const;
  // The image's CGImage, owned by this image; the rectangle, context and
  // hints of the platform's method are not used.
  CGImageRef CGImageForProposedRect(NSRect* proposed_rect,
                                    NSObject* context,
                                    NSObject* hints) const;

 protected:
  ~NSImage() override;

 private:
  ScopedTypeRef<CGImageRef> image_;
  NSSize size_;
};

#endif  // PLATFORM_APPKIT_NS_IMAGE_H_
