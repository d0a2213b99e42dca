/*
 * Keeps the bytes in a const vector that the object owns; the CFData functions forward to the same
 * two accessors.
 */
#include "platform/foundation/ns_data.h"

#include <utility>

NSData::NSData(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

NSData::~NSData() = default;

NSData* NSData::dataWithBytes(const void* bytes, NSUInteger length) {
  const auto* first = static_cast<const uint8_t*>(bytes);
  NSData* data = alloc<NSData>(std::vector<uint8_t>(first, first + length));
  data->autorelease();
  return data;
}

const void* NSData::bytes() const {
  // data() of an empty vector need not be null, so the empty case is spelled out.
  return bytes_.empty() ? nullptr : bytes_.data();
}

NSUInteger NSData::length() const {
  return bytes_.size();
}

const uint8_t* CFDataGetBytePtr(CFDataRef data) {
  return static_cast<const uint8_t*>(data->bytes());
}

CFIndex CFDataGetLength(CFDataRef data) {
  return static_cast<CFIndex>(data->length());
}
