#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <tuple>

#include "runtime/binding_overrides.h"
#include "runtime/bindings.h"
#include "tests/common/binding_fakes.h"

namespace deskflip::runtime {
namespace {

// One row of the published table: the enum value, the index it must equal, and the exact library
// and function strings.
struct PinnedBinding {
  Binding binding;
  int index;
  const char* library;
  const char* function;
};

// The binding table as the program publishes it: its index numbers appear in run-time error reports, and each
// library name is spelled as written here.
constexpr PinnedBinding kPinnedBindings[] = {
    {Binding::GetLastError, 0, "Kernel32.dll", "GetLastError"},
    {Binding::GetSystemInfo, 1, "Kernel32.dll", "GetSystemInfo"},
    {Binding::SetEnvironmentVariableA, 2, "Kernel32.dll", "SetEnvironmentVariableA"},
    {Binding::GetKeyState, 3, "User32.dll", "GetKeyState"},
    {Binding::keybd_event, 4, "user32.dll", "keybd_event"},
    {Binding::InitializeCriticalSectionAndSpinCount, 5, "Kernel32.dll", "InitializeCriticalSectionAndSpinCount"},
    {Binding::GetProcessHeap, 6, "Kernel32.dll", "GetProcessHeap"},
    {Binding::HeapAlloc, 7, "Kernel32.dll", "HeapAlloc"},
    {Binding::RtlFillMemory, 8, "Kernel32.dll", "RtlFillMemory"},
    {Binding::RtlMoveMemory, 9, "Kernel32.dll", "RtlMoveMemory"},
    {Binding::RtlZeroMemory, 10, "Kernel32.dll", "RtlZeroMemory"},
    {Binding::lstrcpynA, 11, "kernel32", "lstrcpynA"},
    {Binding::HeapCreate, 12, "Kernel32.dll", "HeapCreate"},
    {Binding::HeapDestroy, 13, "Kernel32.dll", "HeapDestroy"},
    {Binding::HeapReAlloc, 14, "Kernel32.dll", "HeapReAlloc"},
    {Binding::HeapFree, 15, "Kernel32.dll", "HeapFree"},
    {Binding::HeapCompact, 16, "Kernel32.dll", "HeapCompact"},
    {Binding::HeapSize, 17, "Kernel32.dll", "HeapSize"},
    {Binding::SetCriticalSectionSpinCount, 18, "Kernel32.dll", "SetCriticalSectionSpinCount"},
    {Binding::EnterCriticalSection, 19, "Kernel32.dll", "EnterCriticalSection"},
    {Binding::LeaveCriticalSection, 20, "Kernel32.dll", "LeaveCriticalSection"},
    {Binding::TryEnterCriticalSection, 21, "Kernel32.dll", "TryEnterCriticalSection"},
    {Binding::DeleteCriticalSection, 22, "Kernel32.dll", "DeleteCriticalSection"},
};
static_assert(std::size(kPinnedBindings) == kBindingCount);

TEST(Bindings, EachIndexNamesItsLibraryAndFunction) {
  testing::BindingReset reset;
  for (const PinnedBinding& pinned : kPinnedBindings) {
    // Comparing the enum value with the pinned index makes a reordered enum fail, even when the
    // names still match.
    EXPECT_EQ(static_cast<int>(pinned.binding), pinned.index) << pinned.function;
    const BindingInfo& info = bindingInfo(static_cast<Binding>(pinned.index));
    EXPECT_STREQ(info.library, pinned.library) << "binding " << pinned.index;
    EXPECT_STREQ(info.function, pinned.function) << "binding " << pinned.index;
  }
}

TEST(Bindings, EveryBindingResolvesFromItsLibrary) {
  for (std::size_t i = 0; i < kBindingCount; ++i) {
    const BindingInfo& info = bindingInfo(static_cast<Binding>(i));
    // Streams library!function on failure, so the message names the binding that did not resolve.
    EXPECT_NE(resolveNativeTarget(info.library, info.function), nullptr) << info.library << "!" << info.function;
  }
}

TEST(Bindings, LibraryNamesIgnoreCaseAndTheDllEnding) {
  for (const char* library : {"user32.dll", "USER32.DLL", "User32", "uSeR32.Dll"}) {
    EXPECT_NE(resolveNativeTarget(library, "GetKeyState"), nullptr) << library;
  }
  // A known library with an unknown export, and an unknown library, both give null.
  EXPECT_EQ(resolveNativeTarget("user32.dll", "NoSuchExport"), nullptr);
  EXPECT_EQ(resolveNativeTarget("nosuchlibrary.dll", "GetKeyState"), nullptr);
}

TEST(Bindings, CallPassesArgumentsAndReturnsTheResult) {
  testing::BindingReset reset;
  std::tuple<Word, std::uint32_t, Word> seen;
  testing::BindingStandIn<Binding::HeapSize> heapSize([&](Word heap, std::uint32_t flags, Word block) -> Word {
    seen = {heap, flags, block};
    return 1234;
  });
  int block = 0;
  // Word(-1) has every bit set, so comparing the recorded tuple shows the handle arrived at full
  // width.
  EXPECT_EQ(callPlatformFunction<Binding::HeapSize>(static_cast<Word>(-1), 0, reinterpret_cast<Word>(&block)), 1234u);
  EXPECT_EQ(seen, std::make_tuple(static_cast<Word>(-1), std::uint32_t{0}, reinterpret_cast<Word>(&block)));
}

#ifdef _WIN32
TEST(Bindings, RealKernel32CallsGoThroughTheBindings) {
  testing::BindingReset reset;
  char copy[8] = {};
  // A length of 4 copies three characters and a terminator.
  callPlatformFunction<Binding::lstrcpynA>(copy, "abcdef", 4);
  EXPECT_STREQ(copy, "abc");

  unsigned char block[6] = {};
  // Fills five of the six bytes with 0x5A, 'Z'. The last byte stays zero and ends the string.
  callPlatformFunction<Binding::RtlFillMemory>(block, sizeof block - 1, 0x5A);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block)), "ZZZZZ");
}
#endif

}  // namespace
}  // namespace deskflip::runtime
