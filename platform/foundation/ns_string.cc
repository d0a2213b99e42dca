#include "platform/foundation/ns_string.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/objc/runtime.h"
#include "utf8.h"

namespace {

// Decodes UTF-8 into UTF-16; nullopt for bytes that are not valid UTF-8
// (overlong forms, surrogates and code points past U+10FFFF included).
std::optional<std::u16string> DecodeUtf8(const char* text) {
  const std::string_view bytes(text);
  if (!utf8::is_valid(bytes.begin(), bytes.end())) {
    return std::nullopt;
  }
  std::u16string result;
  result.reserve(bytes.size());
  utf8::utf8to16(bytes.begin(), bytes.end(), std::back_inserter(result));
  return result;
}

bool IsLeadSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsTrailSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Encodes UTF-16 as UTF-8; a lone surrogate becomes U+FFFD.
std::string EncodeUtf8(const std::u16string& units) {
  // The codec refuses lone surrogates, which an NSString may hold.
  std::u16string paired = units;
  for (size_t i = 0; i < paired.size(); ++i) {
    if (IsLeadSurrogate(paired[i]) && i + 1 < paired.size() &&
        IsTrailSurrogate(paired[i + 1])) {
      ++i;
    } else if (IsLeadSurrogate(paired[i]) || IsTrailSurrogate(paired[i])) {
      paired[i] = u'\uFFFD';
    }
  }
  std::string result;
  result.reserve(paired.size());
  utf8::utf16to8(paired.begin(), paired.end(), std::back_inserter(result));
  return result;
}

}  // namespace

NSString::NSString(std::u16string characters)
    : characters_(std::move(characters)) {}

NSString::~NSString() = default;

objc_class* NSString::class_object() {
  static objc_class* const cls = [] {
    objc_class* string =
        objc_allocateClassPair(NSObjectRootClass(), "NSString", 0);
    objc_registerClassPair(string);
    return string;
  }();
  return cls;
}

objc_class* NSString::RuntimeClass() const {
  return class_object();
}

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

NSString* NSString::stringWithFormat(const NSString* format, ...) {
  const std::string pattern = EncodeUtf8(format->characters_);
  for (size_t i = 0; i + 1 < pattern.size(); ++i) {
    if (pattern[i] != '%') {
      continue;
    }
    if (pattern[i + 1] == '@') {
      fprintf(stderr, "platform: stringWithFormat: has no %%@ here\n");
      abort();
    }
    if (pattern[i + 1] == '%') {
      ++i;
    }
  }
  va_list arguments;
  va_start(arguments, format);
  va_list measure;
  va_copy(measure, arguments);
  const int size = vsnprintf(nullptr, 0, pattern.c_str(), measure);
  va_end(measure);
  std::string text(size > 0 ? size : 0, '\0');
  if (size > 0) {
    vsnprintf(text.data(), text.size() + 1, pattern.c_str(), arguments);
  }
  va_end(arguments);
  return stringWithUTF8String(text.c_str());
}

NSString* NSString::stringWithCharacters(const unichar* characters,
                                         NSUInteger length) {
  NSString* string = alloc<NSString>(
      length == 0 ? std::u16string()
                  : std::u16string(
                        reinterpret_cast<const char16_t*>(characters), length));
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

void NSString::getCharacters(unichar* buffer, NSRange range) const {
  if (range.location > characters_.size() ||
      range.length > characters_.size() - range.location) {
    fprintf(stderr, "platform: getCharacters range beyond length %zu\n",
            characters_.size());
    abort();
  }
  std::copy_n(characters_.begin() + static_cast<ptrdiff_t>(range.location),
              range.length, buffer);
}

NSString* NSString::description() const {
  retain();
  autorelease();
  return const_cast<NSString*>(this);
}
