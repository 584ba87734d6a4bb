// The substitute's kernel32: the table the binding loader searches, checked against the binding list.
#include "platform/substitute/critical_sections.h"
#include "platform/substitute/exports.h"
#include "platform/substitute/heaps.h"
#include "platform/substitute/last_error.h"
#include "platform/substitute/libraries.h"
#include "platform/substitute/memory_fills.h"
#include "platform/substitute/system_environment.h"
#include "platform/substitute/text_copy.h"

namespace deskflip::substitute {
namespace {

// Compared through sameLibraryName, so rows spelled "Kernel32.dll" and "kernel32" both belong to
// this library.
constexpr std::string_view kCheckedLibrary = "kernel32";
// Each kernel32 row of the binding list needs an entry here with its exact name and signature, and
// each entry needs such a row. So adding a kernel32 binding means adding its export here and
// declaring the function in one of the included headers.
constexpr SubstituteFunction kCheckedExports[] = {
    exportOf<&GetLastError>("GetLastError"),
    exportOf<&GetSystemInfo>("GetSystemInfo"),
    exportOf<&SetEnvironmentVariableA>("SetEnvironmentVariableA"),
    exportOf<&HeapCreate>("HeapCreate"),
    exportOf<&HeapDestroy>("HeapDestroy"),
    exportOf<&GetProcessHeap>("GetProcessHeap"),
    exportOf<&HeapAlloc>("HeapAlloc"),
    exportOf<&HeapReAlloc>("HeapReAlloc"),
    exportOf<&HeapFree>("HeapFree"),
    exportOf<&HeapCompact>("HeapCompact"),
    exportOf<&HeapSize>("HeapSize"),
    exportOf<&InitializeCriticalSectionAndSpinCount>("InitializeCriticalSectionAndSpinCount"),
    exportOf<&SetCriticalSectionSpinCount>("SetCriticalSectionSpinCount"),
    exportOf<&EnterCriticalSection>("EnterCriticalSection"),
    exportOf<&LeaveCriticalSection>("LeaveCriticalSection"),
    exportOf<&TryEnterCriticalSection>("TryEnterCriticalSection"),
    exportOf<&DeleteCriticalSection>("DeleteCriticalSection"),
    exportOf<&RtlFillMemory>("RtlFillMemory"),
    exportOf<&RtlMoveMemory>("RtlMoveMemory"),
    exportOf<&RtlZeroMemory>("RtlZeroMemory"),
    exportOf<&lstrcpynA>("lstrcpynA"),
};

// Expands to one static_assert per binding row; a row of user32 passes at once, and a kernel32 row
// fails with its function's name.
DESKFLIP_BINDINGS(DESKFLIP_SUBSTITUTE_EXPORT_CHECK)
static_assert(everyExportIsBound(kCheckedExports, kCheckedLibrary),
              "the substitute's kernel32 exports a function "
              "that no binding of kernel32 names");

}  // namespace

// The span views a static array, so it stays valid for the program's life.
std::span<const SubstituteFunction> kernel32Functions() { return kCheckedExports; }

}  // namespace deskflip::substitute
