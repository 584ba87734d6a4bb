#pragma once
// The platform as the program sees it, from one place: <windows.h> on Windows, the substitute's declarations on
// Linux. The records and constants the program needs of it are named here, so that no other file of the program
// names the substitute, and a change of a record's layout shows up here.
#include <cstdint>

#include "platform/win32_constants.h"

#ifdef _WIN32
#include <windows.h>
#else
#include "platform/substitute/critical_sections.h"
#include "platform/substitute/system_environment.h"
#endif

namespace deskflip::platform {

#ifdef _WIN32
using SystemInfo = SYSTEM_INFO;
inline constexpr std::uint32_t kCriticalSectionSize = sizeof(CRITICAL_SECTION);
static_assert(kCriticalSectionSize == (sizeof(void*) == 8 ? 40 : 24));

static_assert(kKeyMiddleButton == VK_MBUTTON && kKeyControl == VK_CONTROL && kKeyLeft == VK_LEFT &&
              kKeyRight == VK_RIGHT && kKeyLeftWindows == VK_LWIN);
static_assert(kKeyEventKeyUp == KEYEVENTF_KEYUP);
static_assert(kHeapNoSerialize == HEAP_NO_SERIALIZE && kHeapGenerateExceptions == HEAP_GENERATE_EXCEPTIONS &&
              kHeapZeroMemory == HEAP_ZERO_MEMORY && kHeapReallocInPlaceOnly == HEAP_REALLOC_IN_PLACE_ONLY);
#else
using SystemInfo = substitute::SystemInfo;
inline constexpr std::uint32_t kCriticalSectionSize = substitute::kCriticalSectionSize;
#endif

}  // namespace deskflip::platform
