// Linked into the program's executables only. The standard library's headers turn every snprintf into MinGW's
// portable formatter (__USE_MINGW_ANSI_STDIO), and its floating-point and wide-text machinery is 28 KB of a 96 KB
// exe. Wine reads an exe's sections into anonymous memory when it starts it, so those bytes are also 28 KiB of
// resident memory from the first instant, for three messages of fatal errors that format only %s and %d, which
// msvcrt writes the same way. These definitions take the place of MinGW's, so its formatter is never linked.
#include <cstdarg>
#include <cstddef>

#include "runtime/platform_formatting.h"

extern "C" int __cdecl __mingw_vsnprintf(char* buffer, std::size_t size, const char* format, std::va_list arguments) {
  return deskflip::runtime::formatWithPlatformLibrary(buffer, size, format, arguments);
}

extern "C" int __cdecl __mingw_snprintf(char* buffer, std::size_t size, const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  const int length = deskflip::runtime::formatWithPlatformLibrary(buffer, size, format, arguments);
  va_end(arguments);
  return length;
}
