#pragma once
// The program's platform-function bindings: the one list. Each row gives the binding's index, the function's name,
// its library as the program spells it, and its signature in the program's types (handles and sizes are Words, a
// BOOL is std::int32_t). The Binding enum, the count, the name table, the typed calls (runtime/bindings.h) and the
// substitute's export check (platform/substitute/) are all generated from it; a row added, removed or changed here
// changes all of them. Indices run 0, 1, 2, ... in list order: they appear in the run time's error reports.
//
//   X(index, function, library, result, (parameters))
//
// Expanded inside namespace deskflip, where Word and platform:: are in scope.
//
// deskflip itself never calls RtlFillMemory, RtlMoveMemory, RtlZeroMemory or lstrcpynA (8 to 11): they are among the
// run time's published services, so they keep their rows and their indices.
#include <cstdint>

#include "platform/win32.h"
#include "runtime/word.h"

// clang-format off
#define DESKFLIP_BINDINGS(X)                                                                                         \
  X(0, GetLastError, "Kernel32.dll", std::uint32_t, ())                                                              \
  X(1, GetSystemInfo, "Kernel32.dll", void, (platform::SystemInfo* info))                                            \
  X(2, SetEnvironmentVariableA, "Kernel32.dll", std::int32_t, (const char* name, const char* value))                 \
  X(3, GetKeyState, "User32.dll", std::int16_t, (std::int32_t virtualKey))                                           \
  X(4, keybd_event, "user32.dll", void,                                                                              \
    (std::uint8_t virtualKey, std::uint8_t scanCode, std::uint32_t flags, Word extraInfo))                           \
  X(5, InitializeCriticalSectionAndSpinCount, "Kernel32.dll", std::int32_t, (Word section, std::uint32_t spinCount)) \
  X(6, GetProcessHeap, "Kernel32.dll", Word, ())                                                                     \
  X(7, HeapAlloc, "Kernel32.dll", Word, (Word heap, std::uint32_t flags, Word size))                                 \
  X(8, RtlFillMemory, "Kernel32.dll", void, (void* destination, Word length, std::uint8_t fill))                     \
  X(9, RtlMoveMemory, "Kernel32.dll", void, (void* destination, const void* source, Word length))                    \
  X(10, RtlZeroMemory, "Kernel32.dll", void, (void* destination, Word length))                                       \
  X(11, lstrcpynA, "kernel32", char*, (char* destination, const char* source, std::int32_t maxLength))               \
  X(12, HeapCreate, "Kernel32.dll", Word, (std::uint32_t options, Word initialSize, Word maximumSize))               \
  X(13, HeapDestroy, "Kernel32.dll", std::int32_t, (Word heap))                                                      \
  X(14, HeapReAlloc, "Kernel32.dll", Word, (Word heap, std::uint32_t flags, Word block, Word size))                  \
  X(15, HeapFree, "Kernel32.dll", std::int32_t, (Word heap, std::uint32_t flags, Word block))                        \
  X(16, HeapCompact, "Kernel32.dll", Word, (Word heap, std::uint32_t flags))                                         \
  X(17, HeapSize, "Kernel32.dll", Word, (Word heap, std::uint32_t flags, Word block))                                \
  X(18, SetCriticalSectionSpinCount, "Kernel32.dll", std::uint32_t, (Word section, std::uint32_t spinCount))         \
  X(19, EnterCriticalSection, "Kernel32.dll", void, (Word section))                                                  \
  X(20, LeaveCriticalSection, "Kernel32.dll", void, (Word section))                                                  \
  X(21, TryEnterCriticalSection, "Kernel32.dll", std::int32_t, (Word section))                                       \
  X(22, DeleteCriticalSection, "Kernel32.dll", void, (Word section))
// clang-format on
