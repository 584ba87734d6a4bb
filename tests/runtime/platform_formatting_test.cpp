// The program's executables format their fatal messages with the platform's own formatter (msvcrt) instead of
// MinGW's: every message must come out byte for byte as MinGW's formatter writes it, cut or whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "runtime/platform_formatting.h"
#include "runtime/runtime_texts.h"

namespace deskflip::runtime {
namespace {

struct Formatted {
  std::string text;
  int length;
  bool operator==(const Formatted&) const = default;
};

constexpr char kUntouched = '#';

Formatted viaPlatform(std::size_t size, const char* format, ...) {
  char buffer[300];
  std::fill(std::begin(buffer), std::end(buffer), kUntouched);
  std::va_list arguments;
  va_start(arguments, format);
  const int length = formatWithPlatformLibrary(buffer, size, format, arguments);
  va_end(arguments);
  EXPECT_EQ(buffer[size], kUntouched) << "wrote past its " << size << " bytes";
  return {size == 0 ? "" : buffer, length};
}

// In the test the standard library's snprintf is still MinGW's own formatter, the reference.
Formatted viaMingw(std::size_t size, const char* format, ...) {
  char buffer[300];
  std::va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(buffer, size, format, arguments);
  va_end(arguments);
  return {size == 0 ? "" : buffer, length};
}

// Every size from nothing to room to spare, so each cut point is met once.
template <class... Arguments>
void expectSameAtEverySize(const char* format, Arguments... arguments) {
  const int whole = viaMingw(0, format, arguments...).length;
  ASSERT_GT(whole, 0);
  for (std::size_t size = 0; size <= static_cast<std::size_t>(whole) + 2; ++size) {
    EXPECT_EQ(viaPlatform(size, format, arguments...), viaMingw(size, format, arguments...)) << "size " << size;
  }
}

TEST(PlatformFormatting, MissingFunctionMessage) {
  expectSameAtEverySize(texts::kMissingFunctionFormat, "User32.dll", "NoSuchExport");
  expectSameAtEverySize(texts::kMissingFunctionFormat, "", "");
}

TEST(PlatformFormatting, AllocationFailureMessageAtTheLimitsOfItsNumber) {
  for (const int byteCount : {0, 4096, -1, INT_MAX, INT_MIN}) {
    SCOPED_TRACE(byteCount);
    expectSameAtEverySize(texts::kAllocationFailedFormat, byteCount);
  }
}

TEST(PlatformFormatting, RuntimeErrorReports) {
  expectSameAtEverySize("%s (#%d, %d:%d)", texts::kStackUnbalanced, 6, -1, 0);
  expectSameAtEverySize("#%d (%d:%d)", 99, 12, 34);
}

}  // namespace
}  // namespace deskflip::runtime
