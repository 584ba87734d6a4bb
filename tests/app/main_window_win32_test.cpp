// The real window under Win32: how it is built, where it stands, its controls, the spin control, Esc, the tray
// icon, and a second launch of the program.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>

#include "app/app_texts.h"
#include "app/main_window.h"
#include "runtime/window_classes_win32.h"
#include "runtime/window_runtime.h"
#include "tests/app/real_window_win32.h"
#include "toggle/desktop_toggle.h"

namespace deskflip::app {
namespace {

// True while the window has a tray icon: modifying an icon that is not there fails.
bool hasTrayIcon(HWND window) {
  NOTIFYICONDATAA data{};
  // The version-1 size is enough to name the icon by window and id; no flags are set, so the
  // modify changes nothing when it succeeds.
  data.cbSize = NOTIFYICONDATAA_V1_SIZE;
  data.hWnd = window;
  data.uID = runtime::kTrayIconId;
  return Shell_NotifyIconA(NIM_MODIFY, &data) != FALSE;
}

// Centred on the primary screen, at the window's present size.
void expectCentred(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  const POINT centred = centredOnScreen(rect);
  EXPECT_EQ(rect.left, centred.x);
  EXPECT_EQ(rect.top, centred.y);
}

// Builds on RealWindow, which supplies window_, control, spin and the placement helpers. The
// helpers below drive the window by sending it the messages Windows itself would send.
class MainWindow : public RealWindow {
 protected:
  HWND edit() const { return control(kEditBox); }

  // One arrow click as the up-down control reports it; the result of the notification.
  LRESULT spinBy(int delta) {
    // Builds the UDN_DELTAPOS notification by hand with the spin control's own id, so the window's
    // WM_NOTIFY handler runs as if an arrow had been clicked.
    NMUPDOWN change{};
    change.hdr.hwndFrom = spin();
    change.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(spin()));
    change.hdr.code = UDN_DELTAPOS;
    change.iDelta = delta;
    return SendMessageA(window_, WM_NOTIFY, change.hdr.idFrom, reinterpret_cast<LPARAM>(&change));
  }

  void trayNotify(UINT notification) {
    // Sent as the shell sends tray callbacks: wParam is the icon id and lParam the mouse message.
    SendMessageA(window_, runtime::kTrayMessage, runtime::kTrayIconId, notification);
  }
};

// The outer size is 365 x 233. The window has a caption, system menu and minimise box, but cannot
// be maximised or resized, and it stays topmost. It stays off the taskbar by having a hidden owner
// of the runtime's owner class, and WS_EX_APPWINDOW must be absent.
TEST_F(MainWindow, IsCentredFixedUntitledTopmostAndOffTheTaskbar) {
  RECT rect{};
  GetWindowRect(window_, &rect);
  EXPECT_EQ(rect.right - rect.left, 365);
  EXPECT_EQ(rect.bottom - rect.top, 233);
  expectCentred(window_);
  EXPECT_TRUE(IsWindowVisible(window_));
  EXPECT_EQ(GetWindowTextLengthA(window_), 0);

  const auto style = static_cast<DWORD>(GetWindowLongA(window_, GWL_STYLE));
  EXPECT_EQ(style & WS_CAPTION, static_cast<DWORD>(WS_CAPTION));
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);
  const auto exStyle = static_cast<DWORD>(GetWindowLongA(window_, GWL_EXSTYLE));
  EXPECT_TRUE(exStyle & WS_EX_TOPMOST);
  EXPECT_FALSE(exStyle & WS_EX_APPWINDOW);

  HWND owner = GetWindow(window_, GW_OWNER);
  ASSERT_NE(owner, nullptr);
  EXPECT_FALSE(IsWindowVisible(owner));
  EXPECT_EQ(classOf(owner), runtime::kOwnerWindowClass);
}

// Rectangles here are left, top, right, bottom in client coordinates; the stop button at 208, 120,
// for example, is 120 x 40, so it ends at 328, 160. Class names are compared without regard to
// case in the invariant locale.
TEST_F(MainWindow, ControlsStandWhereTheDescriptionPutsThem) {
  struct Expected {
    runtime::UnitId unit;
    const char* className;
    const char* text;
    RECT placement;
  };
  const Expected controls[] = {
      {kStopButton, "Button", texts::kStopButtonText, {208, 120, 328, 160}},
      {kStartButton, "Button", texts::kStartButtonText, {32, 120, 152, 160}},
      {kEditBox, "Edit", "2", {160, 40, 192, 72}},
      {kLabel, "Static", texts::kLabelText, {40, 40, 160, 72}},
  };
  for (const Expected& expected : controls) {
    HWND unit = control(expected.unit);
    ASSERT_NE(unit, nullptr) << expected.unit;
    EXPECT_EQ(CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, classOf(unit).c_str(), -1, expected.className, -1),
              CSTR_EQUAL)
        << classOf(unit);
    EXPECT_EQ(textOf(unit), expected.text) << expected.unit;
    const RECT placement = clientPlacement(unit);
    EXPECT_EQ(placement.left, expected.placement.left) << expected.unit;
    EXPECT_EQ(placement.top, expected.placement.top) << expected.unit;
    EXPECT_EQ(placement.right, expected.placement.right) << expected.unit;
    EXPECT_EQ(placement.bottom, expected.placement.bottom) << expected.unit;
  }
  EXPECT_EQ(control(kTimer), nullptr);  // the timer has no window

  // BS_CENTER and BS_VCENTER are multi-bit values, so the whole mask is compared rather than
  // tested for any bit.
  const auto buttonStyle = static_cast<DWORD>(GetWindowLongA(control(kStartButton), GWL_STYLE));
  EXPECT_TRUE(buttonStyle & WS_TABSTOP);
  EXPECT_EQ(buttonStyle & BS_CENTER, static_cast<DWORD>(BS_CENTER));
  EXPECT_EQ(buttonStyle & BS_VCENTER, static_cast<DWORD>(BS_VCENTER));
  // The edit box is single-line, read-only, a tab stop and sunken; the label centres its text
  // vertically and has no border.
  const auto editStyle = static_cast<DWORD>(GetWindowLongA(edit(), GWL_STYLE));
  EXPECT_TRUE(editStyle & ES_READONLY);
  EXPECT_TRUE(editStyle & WS_TABSTOP);
  EXPECT_FALSE(editStyle & ES_MULTILINE);
  EXPECT_TRUE(GetWindowLongA(edit(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  EXPECT_TRUE(GetWindowLongA(control(kLabel), GWL_STYLE) & SS_CENTERIMAGE);
  EXPECT_FALSE(GetWindowLongA(control(kLabel), GWL_STYLE) & WS_BORDER);
}

// At 192, 40 the spin control's left edge meets the edit box's right edge (160 + 32), and its
// 32-pixel height matches the box.
TEST_F(MainWindow, TheSpinControlSitsAgainstTheBoxWithRangeOneToAHundred) {
  ASSERT_NE(spin(), nullptr);
  const RECT placement = clientPlacement(spin());
  EXPECT_EQ(placement.left, 192);
  EXPECT_EQ(placement.top, 40);
  EXPECT_EQ(placement.right - placement.left, 18);
  EXPECT_EQ(placement.bottom - placement.top, 32);
  EXPECT_TRUE(GetWindowLongA(spin(), GWL_EXSTYLE) & WS_EX_STATICEDGE);
  int minimum = 0;
  int maximum = 0;
  // UDM_GETRANGE32 writes the lower and upper limits through the two pointers.
  SendMessageA(spin(), UDM_GETRANGE32, reinterpret_cast<WPARAM>(&minimum), reinterpret_cast<LPARAM>(&maximum));
  EXPECT_EQ(minimum, 1);
  EXPECT_EQ(maximum, 100);
}

TEST_F(MainWindow, SpinArrowsStepAndWrapTheNumber) {
  struct Case {
    const char* from;
    int delta;
    const char* to;
  };
  const Case cases[] = {{"2", +1, "3"}, {"100", +1, "1"}, {"1", -1, "100"}};
  for (const Case& c : cases) {
    SetWindowTextA(edit(), c.from);
    // Focus is moved to the start button first, so the return of focus to the edit box is
    // observed.
    SetFocus(control(kStartButton));
    EXPECT_NE(spinBy(c.delta), 0);  // the control's own change is refused
    EXPECT_EQ(textOf(edit()), c.to);
    EXPECT_EQ(GetFocus(), edit());
    DWORD start = 0;
    DWORD end = 0;
    SendMessageA(edit(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    // The whole new text is selected, from 0 to its length; for "100" that is 0 to 3.
    EXPECT_EQ(end, std::string(c.to).size());
  }
}

// The point 9, 4 lies in the upper part of the 18 x 32 control. A press and a release make one
// step, taking the starting 2 to 3.
TEST_F(MainWindow, AClickOnTheUpArrowStepsTheNumber) {
  // The control itself, pressed in its upper half: it reports UDN_DELTAPOS to the window.
  SendMessageA(spin(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(9, 4));
  SendMessageA(spin(), WM_LBUTTONUP, 0, MAKELPARAM(9, 4));
  EXPECT_EQ(textOf(edit()), "3");
}

// A typed digit, a backspace and a paste all leave the read-only box at 2.
TEST_F(MainWindow, TypingIntoTheBoxChangesNothing) {
  SetFocus(edit());
  SendMessageA(edit(), WM_CHAR, '5', 0);
  SendMessageA(edit(), WM_CHAR, VK_BACK, 0);
  SendMessageA(edit(), WM_PASTE, 0, 0);
  EXPECT_EQ(textOf(edit()), "2");
}

// A read-only edit box asks its parent for colours with WM_CTLCOLORSTATIC. The handler must return
// the white stock brush and set a white background with black text on the given context.
TEST_F(MainWindow, TheReadOnlyBoxIsBlackOnWhite) {
  HDC context = GetDC(edit());
  const auto brush = reinterpret_cast<HGDIOBJ>(
      SendMessageA(window_, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(context), reinterpret_cast<LPARAM>(edit())));
  EXPECT_EQ(brush, GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(GetBkColor(context), RGB(255, 255, 255));
  EXPECT_EQ(GetTextColor(context), RGB(0, 0, 0));
  ReleaseDC(edit(), context);
}

// After shutdown the check uses the destroyed window's handle, and no icon may remain under it.
TEST_F(MainWindow, TheTrayIconIsThereUntilTheWindowGoes) {
  EXPECT_TRUE(hasTrayIcon(window_));
  runtime::applicationShutdown();
  EXPECT_FALSE(IsWindow(window_));
  EXPECT_FALSE(hasTrayIcon(window_));
}

// BM_CLICK runs the start handler: the default 2 goes to desktopCount and the window hides. Moving
// it to 3, 4 while hidden shows that the tray click centres it instead of keeping the moved spot.
// The final stop click halts the timer started here.
TEST_F(MainWindow, StartHidesTrayClickShowsCentredAgain) {
  SendMessageA(control(kStartButton), BM_CLICK, 0, 0);
  EXPECT_FALSE(IsWindowVisible(window_));
  EXPECT_EQ(toggle::desktopCount, 2);
  SetWindowPos(window_, nullptr, 3, 4, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  trayNotify(WM_LBUTTONUP);
  EXPECT_TRUE(IsWindowVisible(window_));
  expectCentred(window_);
  SendMessageA(control(kStopButton), BM_CLICK, 0, 0);
}

TEST_F(MainWindow, TrayClickRestoresAMinimisedWindowAndCentresIt) {
  // Minimised through the real window, so the tray click must both restore and centre it.
  ShowWindow(window_, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(window_));
  trayNotify(WM_LBUTTONUP);
  EXPECT_FALSE(IsIconic(window_));
  expectCentred(window_);
}

TEST_F(MainWindow, ARestartedTaskbarGetsTheIconBack) {
  NOTIFYICONDATAA data{};
  data.cbSize = NOTIFYICONDATAA_V1_SIZE;
  data.hWnd = window_;
  data.uID = runtime::kTrayIconId;
  // Deleting the icon directly leaves the window without one. The registered "TaskbarCreated"
  // message, which the shell broadcasts when it starts, must make the window add the icon again.
  Shell_NotifyIconA(NIM_DELETE, &data);  // as if the taskbar had gone with it
  ASSERT_FALSE(hasTrayIcon(window_));
  SendMessageA(window_, RegisterWindowMessageA("TaskbarCreated"), 0, 0);
  EXPECT_TRUE(hasTrayIcon(window_));
}

TEST_F(MainWindow, EscInTheBoxClosesTheWindowAndEndsTheLoop) {
  SendMessageA(control(kStartButton), BM_CLICK, 0, 0);  // the timer runs
  ShowWindow(window_, SW_SHOW);
  SetFocus(edit());
  // Posted rather than sent, so the key reaches the edit box through runMessageLoop. The loop must
  // then end by itself with quit code 0 once the window is gone, and the tray icon must be gone
  // too.
  PostMessageA(edit(), WM_KEYDOWN, VK_ESCAPE, 0);
  runtime::runMessageLoop();
  EXPECT_FALSE(IsWindow(window_));
  EXPECT_EQ(runtime::quitCode(), 0);
  EXPECT_FALSE(hasTrayIcon(window_));
}

// The program itself, launched as the user would: a second launch shows the first one's window and ends.
class SecondLaunch : public ::testing::Test {
 protected:
  // The path is cut after the last backslash of the test program's own path, then climbs two
  // folders to deskflip.exe.
  static std::string programPath() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    folder.resize(folder.find_last_of('\\') + 1);
    return folder + "..\\..\\deskflip.exe";
  }
  // Returns the process handle for waiting and reading the exit code, or null if creation fails;
  // the thread handle is not needed and is closed at once.
  static HANDLE launch() {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::string commandLine = "\"" + programPath() + "\"";
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
      return nullptr;
    }
    CloseHandle(process.hThread);
    return process.hProcess;
  }
  // Polls up to 200 times, 50 ms apart, about ten seconds in all. It accepts only a visible window
  // of the main class owned by that process, skipping such windows of other processes.
  static HWND waitForWindow(HANDLE process) {
    const DWORD processId = GetProcessId(process);
    for (int attempt = 0; attempt < 200; ++attempt) {
      HWND found = nullptr;
      while ((found = FindWindowExA(nullptr, found, runtime::kMainWindowClass, nullptr)) != nullptr) {
        DWORD owner = 0;
        GetWindowThreadProcessId(found, &owner);
        if (owner == processId && IsWindowVisible(found)) return found;
      }
      Sleep(50);
    }
    return nullptr;
  }
};

// The first instance is started and hidden with a start click. The second must exit with 0 within
// ten seconds and leave the first's window shown and centred. A posted WM_CLOSE then ends the
// first, which must also exit with 0.
TEST_F(SecondLaunch, ShowsTheRunningWindowCentredAndEndsWithZero) {
  HANDLE first = launch();
  ASSERT_NE(first, nullptr) << programPath();
  HWND window = waitForWindow(first);
  ASSERT_NE(window, nullptr);
  SendMessageA(controlOfUnit(window, kStartButton), BM_CLICK, 0, 0);  // start: the window hides
  ASSERT_FALSE(IsWindowVisible(window));

  HANDLE second = launch();
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(WaitForSingleObject(second, 10000), WAIT_OBJECT_0);
  // Starts at 1, so a call that writes nothing cannot pass as a 0 exit code.
  DWORD secondCode = 1;
  GetExitCodeProcess(second, &secondCode);
  EXPECT_EQ(secondCode, 0u);
  CloseHandle(second);

  EXPECT_EQ(waitForWindow(first), window);  // shown again, by the first program
  expectCentred(window);

  PostMessageA(window, WM_CLOSE, 0, 0);
  ASSERT_EQ(WaitForSingleObject(first, 10000), WAIT_OBJECT_0);
  DWORD firstCode = 1;
  GetExitCodeProcess(first, &firstCode);
  EXPECT_EQ(firstCode, 0u);
  CloseHandle(first);
}

}  // namespace
}  // namespace deskflip::app
