// Linked into the program's executables only: the process looks for libraries in Windows' system folder alone.
//
// Windows' default search starts at the program's own folder, so a DLL that a download dropped beside deskflip.exe
// under the name of a library the process loads (uxtheme.dll, say) would run with the user's rights. The search is
// restricted in a TLS callback: the loader calls it once the exe's imports are in place and before the exe's entry
// point, so before the C run time or any code of ours can load a library. The imports themselves are only Windows'
// known libraries, which the loader never looks for in the program's folder (tools/check-exe.sh checks that); the
// common controls are loaded after this (window_backend_win32.cpp).
#include <windows.h>

namespace {

void NTAPI restrictLibrarySearch(PVOID, DWORD reason, PVOID) {
  if (reason == DLL_PROCESS_ATTACH) SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

// The exe's TLS directory (from the C run time) lists every pointer in the .CRT$XL* sections, in name order, and the
// loader calls each; XLB comes before the run time's own. The linker keeps these sections whole.
__attribute__((section(".CRT$XLB"), used)) const PIMAGE_TLS_CALLBACK restrictLibrarySearchCallback =
    restrictLibrarySearch;

}  // namespace
