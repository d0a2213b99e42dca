/*
 * Turns a detected mutation into an NSGenericException whose reason names the collection's dynamic
 * C++ type and address.
 */
#include "platform/foundation/ns_fast_enumeration.h"

#include <cxxabi.h>
#include <stdio.h>
#include <stdlib.h>

#include <memory>
#include <typeinfo>

#include "platform/foundation/ns_exception.h"

void objc_enumerationMutation(const NSObject* collection) {
  const char* mangled = typeid(*collection).name();
  int status = 0;
  // __cxa_demangle returns a malloc'd buffer, hence free as the deleter; when it fails, the
  // mangled name is printed instead.
  std::unique_ptr<char, decltype(&free)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &free);
  char reason[256];
  snprintf(reason, sizeof(reason),
           "*** Collection <%s: %p> was mutated while being enumerated.",
           status == 0 ? demangled.get() : mangled,
           static_cast<const void*>(collection));
  NSException::raise(NSGenericException, reason);
}
