// DPI functions of newer Windows, looked up at run time: user32 has them from Windows 10 version 1607 on. Before
// that the whole session has one DPI, the system's.
#include "runtime/display_scale_win32.h"

namespace deskflip::runtime::backend {
namespace {

using GetDpiForSystemFunction = UINT(WINAPI*)();
using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);

// user32 is one of the exe's imports, so its module is loaded: no library is loaded by name here.
template <typename Function>
Function user32Function(const char* name) {
  HMODULE user32 = GetModuleHandleA("user32.dll");
  return user32 != nullptr ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name)))
                           : nullptr;
}

struct NewerDpiFunctions {
  GetDpiForSystemFunction getDpiForSystem = user32Function<GetDpiForSystemFunction>("GetDpiForSystem");
  GetDpiForWindowFunction getDpiForWindow = user32Function<GetDpiForWindowFunction>("GetDpiForWindow");
};

const NewerDpiFunctions& newerDpiFunctions() {
  static const NewerDpiFunctions functions;  // the program has one user-interface thread
  return functions;
}

}  // namespace

UINT systemDpi() {
  if (newerDpiFunctions().getDpiForSystem != nullptr) return newerDpiFunctions().getDpiForSystem();
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : kDesignDpi;
}

UINT dpiOfWindow(HWND window) {
  if (newerDpiFunctions().getDpiForWindow != nullptr) {
    if (const UINT dpi = newerDpiFunctions().getDpiForWindow(window); dpi != 0) return dpi;
  }
  return systemDpi();
}

OwnedFont guiFontForDpi(UINT dpi) {
  LOGFONTA font{};
  if (GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font) == 0) return nullptr;
  // The stock font is made for the system's DPI.
  font.lfHeight = MulDiv(font.lfHeight, static_cast<int>(dpi), static_cast<int>(systemDpi()));
  return OwnedFont(CreateFontIndirectA(&font));
}

}  // namespace deskflip::runtime::backend
