#pragma once
// Formatted text through the platform's own C library (msvcrt.dll on Windows) rather than MinGW's portable
// formatter: see mingw_formatting_win32.cpp for why the program's executables want that.
#include <cstdarg>
#include <cstddef>

namespace deskflip::runtime {

// As vsnprintf: writes at most `size` bytes into `buffer`, always ending in a NUL when `size` is not 0, and returns
// the length of the whole text without its NUL, also when it was cut; negative when the format cannot be written.
int formatWithPlatformLibrary(char* buffer, std::size_t size, const char* format, std::va_list arguments);

}  // namespace deskflip::runtime
