#include "platform/foundation/ns_string.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace {

// Decodes UTF-8 into UTF-16; nullopt for bytes that are not valid UTF-8.
std::optional<std::u16string> DecodeUtf8(const char* text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  const size_t size = strlen(text);
  std::u16string result;
  result.reserve(size);
  size_t i = 0;
  while (i < size) {
    const unsigned char lead = bytes[i];
    uint32_t code_point;
    size_t continuation;
    uint32_t minimum;
    if (lead < 0x80) {
      result.push_back(lead);
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      code_point = lead & 0x1F;
      continuation = 1;
      minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      code_point = lead & 0x0F;
      continuation = 2;
      minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      code_point = lead & 0x07;
      continuation = 3;
      minimum = 0x10000;
    } else {
      return std::nullopt;
    }
    if (size - i <= continuation) {
      return std::nullopt;
    }
    for (size_t k = 1; k <= continuation; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) {
        return std::nullopt;
      }
      code_point = (code_point << 6) | (bytes[i + k] & 0x3F);
    }
    if (code_point < minimum || code_point > 0x10FFFF ||
        (code_point >= 0xD800 && code_point <= 0xDFFF)) {
      return std::nullopt;
    }
    if (code_point >= 0x10000) {
      code_point -= 0x10000;
      result.push_back(static_cast<char16_t>(0xD800 + (code_point >> 10)));
      result.push_back(static_cast<char16_t>(0xDC00 + (code_point & 0x3FF)));
    } else {
      result.push_back(static_cast<char16_t>(code_point));
    }
    i += continuation + 1;
  }
  return result;
}

// Encodes UTF-16 as UTF-8; a lone surrogate becomes U+FFFD.
std::string EncodeUtf8(const std::u16string& units) {
  std::string result;
  result.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t code_point = units[i];
    if (code_point >= 0xD800 && code_point <= 0xDBFF && i + 1 < units.size() &&
        units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      code_point =
          0x10000 + ((code_point - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (code_point >= 0xD800 && code_point <= 0xDFFF) {
      code_point = 0xFFFD;
    }
    if (code_point < 0x80) {
      result.push_back(static_cast<char>(code_point));
    } else if (code_point < 0x800) {
      result.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
      result.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else if (code_point < 0x10000) {
      result.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
      result.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
      result.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else {
      result.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
      result.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
      result.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
      result.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    }
  }
  return result;
}

}  // namespace

NSString::NSString(std::u16string characters)
    : characters_(std::move(characters)) {}

NSString::~NSString() = default;

NSString* NSString::stringWithUTF8String(const char* bytes) {
  if (!bytes) {
    return nullptr;
  }
  std::optional<std::u16string> characters = DecodeUtf8(bytes);
  if (!characters) {
    return nullptr;
  }
  NSString* string = alloc<NSString>(std::move(*characters));
  string->autorelease();
  return string;
}

NSString* NSString::constantString(const char* utf8) {
  std::optional<std::u16string> characters = DecodeUtf8(utf8);
  if (!characters) {
    fprintf(stderr, "platform: constant string is not UTF-8\n");
    abort();
  }
  NSString* string = alloc<NSString>(std::move(*characters));
  string->MakeConstant();
  return string;
}

const char* NSString::UTF8String() const {
  std::call_once(utf8_once_, [this] { utf8_ = EncodeUtf8(characters_); });
  // The bytes live as long as the string; the pool keeps the string.
  retain();
  autorelease();
  return utf8_.c_str();
}

NSUInteger NSString::length() const {
  return characters_.size();
}

unichar NSString::characterAtIndex(NSUInteger index) const {
  if (index >= characters_.size()) {
    fprintf(stderr, "platform: characterAtIndex %lu beyond length %zu\n", index,
            characters_.size());
    abort();
  }
  return characters_[index];
}

void NSString::getCharacters(unichar* buffer) const {
  std::copy(characters_.begin(), characters_.end(), buffer);
}

bool NSString::isEqualToString(const NSString* other) const {
  return other && other->characters_ == characters_;
}

bool NSString::isEqual(const NSObject* other) const {
  return isEqualToString(dynamic_cast<const NSString*>(other));
}

NSUInteger NSString::hash() const {
  return std::hash<std::u16string>()(characters_);
}
