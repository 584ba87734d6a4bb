#include "runtime/platform_formatting.h"

#include <cstdio>

namespace deskflip::runtime {

int formatWithPlatformLibrary(char* buffer, std::size_t size, const char* format, std::va_list arguments) {
  std::va_list measuring;
  va_copy(measuring, arguments);
  const int length = _vscprintf(format, measuring);
  va_end(measuring);
  if (size == 0) return length;
  _vsnprintf(buffer, size, format, arguments);
  // msvcrt ends a text that fills the buffer or more without a NUL.
  if (length < 0 || static_cast<std::size_t>(length) >= size) buffer[size - 1] = '\0';
  return length;
}

}  // namespace deskflip::runtime
