// What message.cc tells the rest of the platform stand-in.

#ifndef PLATFORM_MACH_MESSAGE_INTERNAL_H_
#define PLATFORM_MACH_MESSAGE_INTERNAL_H_

namespace platform_mach {

// The threads of this process that are inside a mach_msg receive.
int ReceivesInProgress();

}  // namespace platform_mach

#endif  // PLATFORM_MACH_MESSAGE_INTERNAL_H_
