// What message.cc tells the rest of the platform stand-in.

#ifndef PLATFORM_MACH_MESSAGE_INTERNAL_H_
#define PLATFORM_MACH_MESSAGE_INTERNAL_H_

#include <stdint.h>

namespace platform_mach {

// On a message's wire reference to the descriptor of a send-once right: the
// sender knew the descriptor to be a port's send end (see message.cc).
constexpr uint32_t kKnownPortFlag = 0x10000;

// The threads of this process that are inside a mach_msg receive.
int ReceivesInProgress();

}  // namespace platform_mach

#endif  // PLATFORM_MACH_MESSAGE_INTERNAL_H_
