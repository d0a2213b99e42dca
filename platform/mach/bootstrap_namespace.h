// The per-user bootstrap namespace behind bootstrap.h. Internal to the
// platform stand-in; tests use it to look behind the interface.
//
// The namespace of user U is the directory /tmp/mach-bootstrap.<U> (or one
// that the environment names, below), owned by U with mode 0700, so that no
// other user (root aside) can enter it. A service
// is a listening Unix-domain socket there, named after the service. A process
// that publishes a service answers every connection to that socket, on a
// thread of its own, with a send end of the service's port (SCM_RIGHTS) when
// the peer's credentials show the same user and the port is alive, and with
// nothing otherwise; a looker also insists that the answering process and the
// directory belong to its own user. So a process of another user, even root,
// gets no right to a service of this namespace.
//
// Publishing takes an exclusive lock on the directory across the check that
// the name is free and the creation of its socket. A name whose socket no
// longer answers (its process ended, or it withdrew the service) or whose
// process says that its port has died is free again. Withdrawing never waits
// for the lock, which any process of the user can hold: it stops answering at
// once and removes the socket when it gets the lock within a few tries, or
// else leaves the removal to a thread that waits for the lock; a process that
// ends normally waits a little for such removals.

#ifndef PLATFORM_MACH_BOOTSTRAP_NAMESPACE_H_
#define PLATFORM_MACH_BOOTSTRAP_NAMESPACE_H_

#include <sys/types.h>

#include <string>

#include "base/scoped_fd.h"
#include "platform/mach/kern_return.h"
#include "platform/mach/port_name_table.h"

namespace platform_mach {

// Names another directory as the namespace of this process's user: the
// process and the children that inherit it share a namespace apart from the
// user's other processes (as tests do). The directory is checked as the
// default one is: owned by the user, mode 0700, made when missing.
inline constexpr char kBootstrapDirectoryVariable[] =
    "MACH_BOOTSTRAP_DIRECTORY";

// The namespace directory of user `uid`: /tmp/mach-bootstrap.<uid>, or for
// this process's effective user the directory that
// kBootstrapDirectoryVariable names, when it is set.
std::string BootstrapDirectory(uid_t uid);

// The socket of `service` in `directory`. Letters, digits, '-', '_' and '.'
// (but a leading one) stand as they are and every other byte as %XX, so that
// any name is one file name; a name whose path would not fit a socket address
// is replaced by '=' and a 128-bit hash of it.
std::string ServiceSocketPath(const std::string& directory,
                              const std::string& service);

// Publishes the port whose send end is `send_end` (duplicated; the caller
// keeps it) as `service` in the namespace of this process's effective user.
// BOOTSTRAP_SUCCESS, BOOTSTRAP_SERVICE_ACTIVE, BOOTSTRAP_NOT_PRIVILEGED or
// KERN_RESOURCE_SHORTAGE.
kern_return_t PublishService(const std::string& service,
                             int send_end,
                             const ObjectId& port);

// Withdraws what this process published for `port`; called when the port's
// receive right is destroyed. Returns within a few milliseconds, whoever
// holds the namespace's lock.
void WithdrawServices(const ObjectId& port);

// A send end of the port published as `service` in `directory`.
// BOOTSTRAP_SUCCESS, BOOTSTRAP_UNKNOWN_SERVICE or BOOTSTRAP_NOT_PRIVILEGED.
kern_return_t LookUpService(const std::string& directory,
                            const std::string& service,
                            ScopedFd* send_end);

}  // namespace platform_mach

#endif  // PLATFORM_MACH_BOOTSTRAP_NAMESPACE_H_
