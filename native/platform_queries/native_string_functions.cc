// The string records of native/toolkit.h.

#include <stdlib.h>
#include <string.h>

#include "native/toolkit.h"

static_assert(sizeof(wchar_t) == 4, "wide characters are 4 bytes");

namespace {

// A copy of `length` elements of `src` with one zero element after them;
// {0, null} when there is nothing to copy or no memory.
template <typename Record, typename Char>
Record Copy(const Char* src, int32_t length) {
  if (!src || length <= 0) {
    return Record{0, nullptr};
  }
  const size_t count = static_cast<size_t>(length);
  auto* data = static_cast<Char*>(malloc((count + 1) * sizeof(Char)));
  if (!data) {
    return Record{0, nullptr};
  }
  memcpy(data, src, count * sizeof(Char));
  data[count] = 0;
  return Record{length, data};
}

template <typename Record>
void Free(Record* record) {
  if (!record) {
    return;
  }
  free(record->data);
  record->data = nullptr;
  record->length = 0;
}

}  // namespace

NativeString new_string(const char* src, int32_t length) {
  return Copy<NativeString>(src, length);
}

void free_string(NativeString* record) {
  Free(record);
}

NativeWideString new_wstring(const wchar_t* src, int32_t length) {
  return Copy<NativeWideString>(src, length);
}

void free_wstring(NativeWideString* record) {
  Free(record);
}
