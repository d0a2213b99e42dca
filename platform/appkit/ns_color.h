// NSColor: here only the shared named colours that the toolkit uses.

#ifndef PLATFORM_APPKIT_NS_COLOR_H_
#define PLATFORM_APPKIT_NS_COLOR_H_

#include "platform/core_graphics/cg_color.h"
#include "platform/core_graphics/cg_geometry.h"
#include "platform/foundation/ns_object.h"
#include "platform/foundation/scoped_typeref.h"

class NSColor : public NSObject {
 public:
  // The shared light gray (two thirds white, opaque): the same object on
  // every call, never deallocated. Any thread.
  static NSColor* lightGrayColor();

  // The colour as a CGColor, owned by this colour (the same object on every
  // call).
  CGColorRef CGColor() const;

  NSColor(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);

 protected:
  ~NSColor() override;

 private:
  const ScopedTypeRef<CGColorRef> cg_color_;
};

#endif  // PLATFORM_APPKIT_NS_COLOR_H_
