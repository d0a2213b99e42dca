/*
 * Turns a return code into a fixed text by splitting it into three bit fields and using them as
 * table positions. The system field picks the kernel or Mach IPC, the subsystem field picks one of
 * the tables, and the code field is the index that Lookup checks against the table's length. All
 * results are string literals, so callers never free them and threads share no changing state.
 */
#include "platform/mach/mach_error.h"

#include <cstddef>
#include <iterator>

namespace {

constexpr const char kUnknownCode[] = "unknown error code";

// The position of a text is its code, so an entry can't be removed or moved without shifting the
// texts after it. KERN_INVALID_NAME is 15 and finds the sixteenth entry.
const char* const kKernelTexts[] = {
    "(os/kern) successful",
    "(os/kern) invalid address",
    "(os/kern) protection failure",
    "(os/kern) no space available",
    "(os/kern) invalid argument",
    "(os/kern) failure",
    "(os/kern) resource shortage",
    "(os/kern) not receiver",
    "(os/kern) no access",
    "(os/kern) memory failure",
    "(os/kern) memory error",
    "(os/kern) already in set",
    "(os/kern) not in set",
    "(os/kern) name exists",
    "(os/kern) aborted",
    "(os/kern) invalid name",
    "(os/kern) invalid task",
    "(os/kern) invalid right",
    "(os/kern) invalid value",
    "(os/kern) urefs overflow",
    "(os/kern) invalid capability",
    "(os/kern) right exists",
    "(os/kern) invalid host",
    "(os/kern) memory present",
    "(os/kern) memory data moved",
    "(os/kern) memory restart copy",
    "(os/kern) invalid processor set",
    "(os/kern) policy limit",
    "(os/kern) invalid policy",
    "(os/kern) invalid object",
    "(os/kern) already waiting",
    "(os/kern) default set",
    "(os/kern) exception protected",
    "(os/kern) invalid ledger",
    "(os/kern) invalid memory control",
    "(os/kern) invalid security",
    "(os/kern) not depressed",
    "(os/kern) object terminated",
    "(os/kern) lock set destroyed",
    "(os/kern) lock unstable",
    "(os/kern) lock owned by another",
    "(os/kern) lock owned by self",
    "(os/kern) semaphore destroyed",
    "(os/kern) RPC terminated",
    "(os/kern) terminate orphan",
    "(os/kern) let orphan continue",
    "(os/kern) service not supported",
    "(os/kern) remote node down",
    "(os/kern) thread not waiting",
    "(os/kern) operation timed out",
    "(os/kern) code signing error",
    "(os/kern) policy is static",
    "(os/kern) insufficient input buffer size",
    "(os/kern) denied by security policy",
    "(os/kern) missing kernel collection",
    "(os/kern) invalid kernel collection",
    "(os/kern) result not found",
};

// Indexed by the low 14 bits of a send code. The "unused error" entries at 6, 19 and 20 hold their
// places so that the later texts keep their positions.
const char* const kSendTexts[] = {
    "(ipc/send) no error",
    "(ipc/send) send in progress",
    "(ipc/send) invalid data",
    "(ipc/send) invalid destination port",
    "(ipc/send) timed out",
    "(ipc/send) invalid voucher",
    "(ipc/send) unused error",
    "(ipc/send) interrupted",
    "(ipc/send) msg too small",
    "(ipc/send) invalid reply port",
    "(ipc/send) invalid port right",
    "(ipc/send) invalid notify port",
    "(ipc/send) invalid memory",
    "(ipc/send) no msg buffer",
    "(ipc/send) msg too large",
    "(ipc/send) invalid msg-type",
    "(ipc/send) invalid msg-header",
    "(ipc/send) invalid msg-trailer",
    "(ipc/send) invalid context for reply",
    "(ipc/send) unused error",
    "(ipc/send) unused error",
    "(ipc/send) out-of-line buffer too large",
    "(ipc/send) destination does not accept OOL ports",
};

// Receive codes are in subsystem 1: 0x10004003 splits into system 4, subsystem 1 and code 3, which
// is "timed out".
const char* const kReceiveTexts[] = {
    "(ipc/rcv) no error",
    "(ipc/rcv) receive in progress",
    "(ipc/rcv) invalid name",
    "(ipc/rcv) timed out",
    "(ipc/rcv) msg too large",
    "(ipc/rcv) interrupted",
    "(ipc/rcv) port changed",
    "(ipc/rcv) invalid notify port",
    "(ipc/rcv) invalid data",
    "(ipc/rcv) port died",
    "(ipc/rcv) port in set",
    "(ipc/rcv) header error",
    "(ipc/rcv) body error",
    "(ipc/rcv) invalid scatter list entry",
    "(ipc/rcv) overwrite region too small",
    "(ipc/rcv) invalid msg-trailer",
    "(ipc/rcv) DIPC transport error",
};

// Unlike in the tables above, position 0 is already an error here, so 0x10008000 with code 0 has a
// failure text.
const char* const kInterfaceGeneratorTexts[] = {
    "(ipc/mig) client type check failure",
    "(ipc/mig) wrong reply message ID",
    "(ipc/mig) server detected error",
    "(ipc/mig) bad request message ID",
    "(ipc/mig) server type check failure",
    "(ipc/mig) no reply should be sent",
    "(ipc/mig) server raised exception",
    "(ipc/mig) array not large enough",
    "(ipc/mig) server died",
    "(ipc/mig) unknown trailer format",
};

// N is deduced from the array, so the bound follows a table when entries are added. `code` is
// unsigned, which makes one comparison enough.
template <size_t N>
const char* Lookup(const char* const (&texts)[N], unsigned code) {
  return code < N ? texts[code] : kUnknownCode;
}

// An error value is | system (6 bits) | subsystem (12 bits) | code (14 bits) |.
constexpr unsigned kKernelSystem = 0;
// Shifted left by 26 bits, 4 gives 0x10000000, the base that the Mach IPC codes share.
constexpr unsigned kMachIpcSystem = 4;

}  // namespace

const char* mach_error_string(mach_error_t error_value) {
  // Made unsigned before shifting, so that the sign bit counts as part of the system field. The
  // value -1 gives system 0x3f and ends in the default case.
  const unsigned value = static_cast<unsigned>(error_value);
  const unsigned system = (value >> 26) & 0x3f;
  const unsigned subsystem = (value >> 14) & 0xfff;
  const unsigned code = value & 0x3fff;
  switch (system) {
    case kKernelSystem:
      if (subsystem == 0) {
        return Lookup(kKernelTexts, code);
      }
      // Kernel subsystems 1 to 3 count as known but have no texts. 0x00010000 has subsystem 4 and
      // gets the unknown subsystem text.
      return subsystem <= 3 ? kUnknownCode
                            : "(operating system/?) unknown subsystem error";
    case kMachIpcSystem:
      switch (subsystem) {
        case 0:
          return Lookup(kSendTexts, code);
        case 1:
          return Lookup(kReceiveTexts, code);
        case 2:
          return Lookup(kInterfaceGeneratorTexts, code);
        // Subsystem 3 and above, for instance 0x1000c000.
        default:
          return "(ipc/?) unknown subsystem error";
      }
    default:
      return kUnknownCode;
  }
}
