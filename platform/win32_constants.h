#pragma once
// The Win32 constants the program uses, under names of its own: they cannot clash with <windows.h>'s macros, so any
// file may include that header in any order. Each mirrors the Win32 value named beside it; platform/win32.h checks
// them against <windows.h> on Windows, and the substitute uses the same definitions on Linux.
#include <cstdint>

namespace deskflip::platform {

// Virtual-key codes.
inline constexpr std::int32_t kKeyMiddleButton = 0x04;  // VK_MBUTTON
inline constexpr std::int32_t kKeyControl = 0x11;       // VK_CONTROL
inline constexpr std::int32_t kKeyLeft = 0x25;          // VK_LEFT
inline constexpr std::int32_t kKeyRight = 0x27;         // VK_RIGHT
inline constexpr std::int32_t kKeyLeftWindows = 0x5B;   // VK_LWIN

// keybd_event flags.
inline constexpr std::uint32_t kKeyEventKeyUp = 0x0002;  // KEYEVENTF_KEYUP

// Flags of the heap functions.
inline constexpr std::uint32_t kHeapNoSerialize = 0x1;          // HEAP_NO_SERIALIZE
inline constexpr std::uint32_t kHeapGenerateExceptions = 0x4;   // HEAP_GENERATE_EXCEPTIONS
inline constexpr std::uint32_t kHeapZeroMemory = 0x8;           // HEAP_ZERO_MEMORY
inline constexpr std::uint32_t kHeapReallocInPlaceOnly = 0x10;  // HEAP_REALLOC_IN_PLACE_ONLY

}  // namespace deskflip::platform
