#pragma once
// The program's real window under Win32, loaded by the run time for one test and shut down after it, with its
// controls found by their units' identifiers.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>

#include "app/main_window.h"
#include "runtime/exit_hooks.h"
#include "runtime/program_end.h"
#include "runtime/window_classes_win32.h"
#include "runtime/window_runtime.h"

namespace deskflip::app {

inline std::string textOf(HWND window) {
  char text[256] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

inline std::string classOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

// The window's rectangle relative to its parent's client area.
inline RECT clientPlacement(HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// Where a window of this outer size stands centred on the primary screen: truncating division.
inline POINT centredOnScreen(const RECT& outer) {
  return {(GetSystemMetrics(SM_CXSCREEN) - (outer.right - outer.left)) / 2,
          (GetSystemMetrics(SM_CYSCREEN) - (outer.bottom - outer.top)) / 2};
}

// The control of a unit of a program window, by the unit's identifier; null for a unit without a window.
inline HWND controlOfUnit(HWND window, runtime::UnitId unit) {
  const auto id = runtime::controlIdOf(mainWindowDescription(), unit);
  return id ? GetDlgItem(window, *id) : nullptr;
}

inline void pumpPendingMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

class RealWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime::resetWindowRuntimeForTesting();
    pumpPendingMessages();
    runtime::setProgramWindows(programWindows());
    runtime::prepareRuntime();
    runtime::loadStartWindow(kMainWindow);
    window_ = findOwnWindow();
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    runtime::applicationShutdown();
    pumpPendingMessages();
    runtime::clearExitHooks();
  }

  HWND control(runtime::UnitId unit) const { return controlOfUnit(window_, unit); }
  // The up-down control shares its edit box's identifier; it is the one of its class.
  HWND spin() const { return FindWindowExA(window_, nullptr, UPDOWN_CLASSA, nullptr); }

  HWND window_ = nullptr;

 private:
  static HWND findOwnWindow() {
    HWND found = nullptr;
    while ((found = FindWindowExA(nullptr, found, runtime::kMainWindowClass, nullptr)) != nullptr) {
      DWORD process = 0;
      GetWindowThreadProcessId(found, &process);
      if (process == GetCurrentProcessId()) return found;
    }
    return nullptr;
  }
};

}  // namespace deskflip::app
