// The real window at the display's scale. Each run of this test program sees one DPI (Wine's LogPixels, set by
// tests/app/at_dpi.sh, which also names it in DESKFLIP_EXPECTED_DPI): every rectangle is the window's geometry at
// 96 DPI scaled as Windows rounds, every text fits its control in the control's own font, and a move to a display
// of another scale lays the window out again.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/main_window.h"
#include "tests/app/real_window_win32.h"

namespace deskflip::app {
namespace {

// A length of the 96-DPI geometry at `dpi`, rounded as Windows rounds.
int scaledToDpi(int length, UINT dpi) { return MulDiv(length, static_cast<int>(dpi), 96); }

// The window's geometry at 96 DPI: outer size, and each control's left, top, width and height in the client area.
constexpr SIZE kWindowSize{365, 233};
struct DesignedControl {
  runtime::UnitId unit;  // the spin control has its edit box's unit and stands right of it
  bool spin;
  RECT placement;  // left, top, width, height
};
constexpr DesignedControl kControls[] = {
    {kStopButton, false, {208, 120, 120, 40}}, {kStartButton, false, {32, 120, 120, 40}},
    {kEditBox, false, {160, 40, 32, 32}},      {kEditBox, true, {192, 40, 18, 32}},
    {kLabel, false, {40, 40, 120, 32}},
};

// The DPI the system draws at, which the stock GUI font is made for.
UINT systemDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return static_cast<UINT>(dpi);
}

UINT dpiOf(HWND window) {
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetDpiForWindow")));
  return getDpiForWindow != nullptr ? getDpiForWindow(window) : systemDpi();
}

LOGFONTA fontOf(HWND control) {
  LOGFONTA font{};
  GetObjectA(reinterpret_cast<HGDIOBJ>(SendMessageA(control, WM_GETFONT, 0, 0)), sizeof font, &font);
  return font;
}

class WindowAtDpi : public RealWindow {
 protected:
  HWND controlOf(const DesignedControl& designed) const { return designed.spin ? spin() : control(designed.unit); }

  void expectLaidOutFor(UINT dpi) {
    RECT outer{};
    GetWindowRect(window_, &outer);
    EXPECT_EQ(outer.right - outer.left, scaledToDpi(kWindowSize.cx, dpi));
    EXPECT_EQ(outer.bottom - outer.top, scaledToDpi(kWindowSize.cy, dpi));
    LOGFONTA stockFont{};
    GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof stockFont, &stockFont);
    for (const DesignedControl& designed : kControls) {
      SCOPED_TRACE(testing::Message() << "unit " << designed.unit << (designed.spin ? " (spin)" : "") << " at " << dpi
                                      << " DPI");
      HWND shown = controlOf(designed);
      ASSERT_NE(shown, nullptr);
      const RECT placement = clientPlacement(shown);
      EXPECT_EQ(placement.left, scaledToDpi(designed.placement.left, dpi));
      EXPECT_EQ(placement.top, scaledToDpi(designed.placement.top, dpi));
      EXPECT_EQ(placement.right - placement.left, scaledToDpi(designed.placement.right, dpi));
      EXPECT_EQ(placement.bottom - placement.top, scaledToDpi(designed.placement.bottom, dpi));
      if (designed.spin) continue;
      const LOGFONTA font = fontOf(shown);
      EXPECT_STREQ(font.lfFaceName, stockFont.lfFaceName);
      EXPECT_EQ(font.lfHeight, MulDiv(stockFont.lfHeight, static_cast<int>(dpi), static_cast<int>(systemDpi())));
    }
  }
};

TEST_F(WindowAtDpi, RunsAtTheDpiItWasStartedFor) {
  const char* expected = std::getenv("DESKFLIP_EXPECTED_DPI");
  ASSERT_NE(expected, nullptr) << "run through tests/app/at_dpi.sh";
  EXPECT_EQ(dpiOf(window_), static_cast<UINT>(std::atoi(expected)));
}

TEST_F(WindowAtDpi, EveryRectangleIsTheGeometryAt96DpiScaled) {
  expectLaidOutFor(dpiOf(window_));
  RECT outer{};
  GetWindowRect(window_, &outer);
  const POINT centred = centredOnScreen(outer);
  EXPECT_EQ(outer.left, centred.x);
  EXPECT_EQ(outer.top, centred.y);
  std::printf("at %u DPI: window %ld %ld %ld x %ld\n", dpiOf(window_), outer.left, outer.top, outer.right - outer.left,
              outer.bottom - outer.top);
}

TEST_F(WindowAtDpi, EveryTextFitsInsideItsControlInItsOwnFont) {
  for (const runtime::UnitId unit : {kStopButton, kStartButton, kEditBox, kLabel}) {
    HWND shown = control(unit);
    const std::string text = textOf(shown);
    HDC context = GetDC(shown);
    const HGDIOBJ before = SelectObject(context, reinterpret_cast<HGDIOBJ>(SendMessageA(shown, WM_GETFONT, 0, 0)));
    SIZE extent{};
    GetTextExtentPoint32A(context, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(context, before);
    ReleaseDC(shown, context);
    RECT client{};
    GetClientRect(shown, &client);
    EXPECT_LE(extent.cx, client.right) << "unit " << unit << ": " << text;
    EXPECT_LE(extent.cy, client.bottom) << "unit " << unit << ": " << text;
    std::printf("unit %u: text %ld x %ld in %ld x %ld\n", unit, extent.cx, extent.cy, client.right, client.bottom);
  }
}

// Windows sends WM_DPICHANGED when the window moves to a display of another scale, with the rectangle it suggests.
// Wine shows one DPI at a time, so the message is sent here as Windows would send it.
TEST_F(WindowAtDpi, AMoveToAnotherScaleTakesTheSuggestedRectangleAndLaysOutAgain) {
  const UINT before = dpiOf(window_);
  const UINT other = before >= 144 ? 96 : 192;  // a window that still fits the screen
  const HGDIOBJ fontBefore = reinterpret_cast<HGDIOBJ>(SendMessageA(control(kLabel), WM_GETFONT, 0, 0));
  for (const UINT after : {other, before}) {
    RECT outer{};
    GetWindowRect(window_, &outer);
    const RECT suggested{outer.left + 10, outer.top + 20, outer.left + 10 + scaledToDpi(kWindowSize.cx, after),
                         outer.top + 20 + scaledToDpi(kWindowSize.cy, after)};
    EXPECT_EQ(SendMessageA(window_, WM_DPICHANGED, MAKEWPARAM(after, after), reinterpret_cast<LPARAM>(&suggested)), 0);
    RECT now{};
    GetWindowRect(window_, &now);
    EXPECT_TRUE(EqualRect(&now, &suggested));
    expectLaidOutFor(after);
  }
  EXPECT_EQ(GetObjectType(fontBefore), 0u) << "the font of the first DPI is deleted";
}

}  // namespace
}  // namespace deskflip::app
