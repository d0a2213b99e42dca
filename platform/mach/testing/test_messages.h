// The messages between the Mach tests and mach_test_child's "serve".

#ifndef PLATFORM_MACH_TESTING_TEST_MESSAGES_H_
#define PLATFORM_MACH_TESTING_TEST_MESSAGES_H_

#include "platform/mach/message.h"

namespace platform_testing {

// A request with up to kMaxDescriptors port descriptors; answered on its
// reply port with a Report.
constexpr mach_msg_id_t kDescribeId = 100;
// Ends the serving child.
constexpr mach_msg_id_t kExitId = 101;
constexpr mach_msg_id_t kReportId = 102;

constexpr uint32_t kMaxDescriptors = 4;

struct Request {
  mach_msg_header_t header;
  mach_msg_body_t body;
  mach_msg_port_descriptor_t descriptors[kMaxDescriptors];
};

// A right as it arrived in the child, looked at there.
struct ArrivedRight {
  mach_port_name_t name;
  mach_msg_type_name_t disposition;
  mach_port_type_t type;
  mach_port_urefs_t send_refs;
};

struct Report {
  mach_msg_header_t header;
  mach_msg_body_t body;
  // The rights of the request, moved back to the sender; slots beyond the
  // request's descriptors carry MACH_PORT_NULL.
  mach_msg_port_descriptor_t returned[kMaxDescriptors];
  // The request as the child received it.
  mach_msg_bits_t received_bits;
  mach_msg_size_t received_size;
  uint32_t local_port_is_service;
  mach_msg_trailer_t trailer;
  ArrivedRight arrived[kMaxDescriptors];
};

}  // namespace platform_testing

#endif  // PLATFORM_MACH_TESTING_TEST_MESSAGES_H_
