// NSApplication: the application object and its window list. The desktop
// control (platform/testing/windows.h) opens and closes windows.

#ifndef PLATFORM_APPKIT_NS_APPLICATION_H_
#define PLATFORM_APPKIT_NS_APPLICATION_H_

#include "platform/foundation/ns_array.h"
#include "platform/foundation/ns_object.h"

class NSEvent;

class NSApplication : public NSObject {
 public:
  // The one application object, made on first use and never deallocated.
  static NSApplication* sharedApplication();

  // A snapshot of the application's windows in the order they were opened
  // (autoreleased; empty when none). Thread-safe.
  NSArray* windows() const;

  // Hands `event` to the application, which here records it (read through
  // platform/testing/key_presses.h). The desktop's key presses arrive here
  // on the main thread after the local monitors. Thread-safe.
  void sendEvent(NSEvent* event);

 private:
  friend class NSObject;  // alloc
  NSApplication();
  ~NSApplication() override;
};

// The shared application, as the platform's global: set when the library is
// loaded, so it is never nil for code that runs after that.
extern NSApplication* NSApp;

#endif  // PLATFORM_APPKIT_NS_APPLICATION_H_
