#include "platform/foundation/cf_base.h"

#include <stdio.h>
#include <stdlib.h>

namespace {

void CheckNotNull(CFTypeRef cf, const char* function) {
  if (!cf) {
    fprintf(stderr, "platform: %s of a null reference\n", function);
    abort();
  }
}

}  // namespace

CFTypeRef CFRetain(CFTypeRef cf) {
  CheckNotNull(cf, "CFRetain");
  cf->retain();
  return cf;
}

void CFRelease(CFTypeRef cf) {
  CheckNotNull(cf, "CFRelease");
  cf->release();
}

CFIndex CFGetRetainCount(CFTypeRef cf) {
  CheckNotNull(cf, "CFGetRetainCount");
  return static_cast<CFIndex>(cf->retainCount());
}
