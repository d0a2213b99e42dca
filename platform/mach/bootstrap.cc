/*
 * Publishes and looks up named ports by joining two parts: PortNameTable, which holds this
 * process's port names, and the namespace functions, which pass a port's send end between
 * processes. Check-in makes a port and then publishes its send end; look-up obtains a send end
 * first and then gives it a name here. `*sp` is written only on success.
 */
#include "platform/mach/bootstrap.h"

#include <string.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "platform/mach/bootstrap_namespace.h"
#include "platform/mach/mach_error.h"
#include "platform/mach/mach_port.h"
#include "platform/mach/port_name_table.h"

using platform_mach::PortNameTable;

mach_port_t bootstrap_port = PortNameTable::kBootstrapName;

namespace {

// What both calls check first: the bootstrap port, a name of 1 to 127
// bytes, somewhere for the result.
kern_return_t CheckArguments(mach_port_t bp,
                             const char* name,
                             const mach_port_t* sp) {
  if (!PortNameTable::Get()->IsBootstrap(bp)) {
    return MACH_SEND_INVALID_DEST;
  }
  // Reads at most 128 bytes, so a result of 128 means that no NUL turned up within a name_t; a
  // 127-byte name still passes. A null name counts as empty.
  const size_t length = name ? strnlen(name, BOOTSTRAP_MAX_NAME_LEN) : 0;
  if (!sp || length == 0 || length == BOOTSTRAP_MAX_NAME_LEN) {
    return KERN_INVALID_ARGUMENT;
  }
  return KERN_SUCCESS;
}

}  // namespace

kern_return_t bootstrap_check_in(mach_port_t bp,
                                 const name_t service_name,
                                 mach_port_t* sp) {
  kern_return_t checked = CheckArguments(bp, service_name, sp);
  if (checked != KERN_SUCCESS) {
    return checked;
  }
  PortNameTable* table = PortNameTable::Get();
  // A service leaves the namespace when its receive right is destroyed.
  table->SetPortDestroyedHook(&platform_mach::WithdrawServices);

  mach_port_name_t port;
  kern_return_t result = table->AllocateReceiveRight(&port);
  if (result != KERN_SUCCESS) {
    return result;
  }
  platform_mach::ObjectId object;
  // `object` identifies the port in the registry, so that WithdrawServices can find the service
  // later. Publishing duplicates the descriptor, so `send_end` need only last through that call.
  platform_mach::SharedFd send_end = table->PortSendEnd(port, &object);
  result = platform_mach::PublishService(service_name, send_end->get(), object);
  if (result != BOOTSTRAP_SUCCESS) {
    // Gives up the receive right just made, so that a failed check-in does not keep a port nobody
    // knows of.
    table->ModRefs(port, MACH_PORT_RIGHT_RECEIVE, -1);
    return result;
  }
  *sp = port;
  return BOOTSTRAP_SUCCESS;
}

kern_return_t bootstrap_look_up(mach_port_t bp,
                                const name_t service_name,
                                mach_port_t* sp) {
  kern_return_t checked = CheckArguments(bp, service_name, sp);
  if (checked != KERN_SUCCESS) {
    return checked;
  }
  PortNameTable* table = PortNameTable::Get();
  ScopedFd send_end;
  // Fills `send_end` only on success, once the peer is known to run as this user and the
  // descriptor to be a port's socket.
  kern_return_t result = platform_mach::LookUpService(
      platform_mach::BootstrapDirectory(geteuid()), service_name, &send_end);
  if (result != BOOTSTRAP_SUCCESS) {
    return result;
  }
  mach_port_name_t name = table->InsertSendRight(std::move(send_end));
  if (name == MACH_PORT_NULL) {
    return KERN_RESOURCE_SHORTAGE;
  }
  *sp = name;
  return BOOTSTRAP_SUCCESS;
}

const char* bootstrap_strerror(kern_return_t r) {
  switch (r) {
    case BOOTSTRAP_SUCCESS:
      return "Success";
    case BOOTSTRAP_NOT_PRIVILEGED:
      return "Permission denied";
    case BOOTSTRAP_NAME_IN_USE:
    case BOOTSTRAP_SERVICE_ACTIVE:
      return "Service name already exists";
    case BOOTSTRAP_UNKNOWN_SERVICE:
      return "Unknown service name";
    case BOOTSTRAP_BAD_COUNT:
      return "Too many lookups were requested in one request";
    case BOOTSTRAP_NO_MEMORY:
      return "Out of memory";
    case BOOTSTRAP_NO_CHILDREN:
      return "Subset not found";
    // Takes the other codes these calls can return, such as KERN_INVALID_ARGUMENT.
    default:
      return mach_error_string(r);
  }
}
