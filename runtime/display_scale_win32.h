#pragma once
// The scale of the displays the program's windows stand on. The window descriptions give every size and position
// at 96 DPI; on a display of another scale the window backend multiplies them by DPI / 96 as Windows rounds.
#include <windows.h>

#include <memory>

namespace deskflip::runtime::backend {

inline constexpr UINT kDesignDpi = USER_DEFAULT_SCREEN_DPI;

// A length of the descriptions, at `dpi`.
inline int scaledToDpi(int length, UINT dpi) { return MulDiv(length, static_cast<int>(dpi), kDesignDpi); }

// The DPI that the system draws at: the primary display's when the session began.
UINT systemDpi();
// The DPI of the display that the window stands on; the system's where Windows has no DPI per window.
UINT dpiOfWindow(HWND window);

struct FontDeleter {
  void operator()(HFONT font) const { DeleteObject(font); }
};
using OwnedFont = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;

// The system's default GUI font, the same face at a height for `dpi`. Null when it cannot be made.
OwnedFont guiFontForDpi(UINT dpi);

}  // namespace deskflip::runtime::backend
