// The program's UI and start-up work without the program's structure: no window descriptions, no run time, no
// bindings; the same Win32 calls in the same order, straight from WinMain.
//   the common controls and the two window classes, the hidden owner that keeps the window off the taskbar;
//   the support module's work (baseline_support_work.cpp);
//   the topmost 365 x 233 window, centred, its buttons, read-only number box with spin control and label in the
//   default GUI font, the fish in the tray with its tip; the window shown and brought forward; the message loop
//   with Esc and the dialog keys.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <cstdint>
#include <cstring>

#include "bench/startup/baseline_support_work.h"
#include "app/app_texts.h"

namespace startup_baseline {
namespace {

// The program's own texts, as GBK bytes.
namespace texts = deskflip::app::texts;

constexpr char kMainClass[] = "startup_baseline.window";
constexpr char kOwnerClass[] = "startup_baseline.owner";
constexpr int kWidth = 365;
constexpr int kHeight = 233;
constexpr UINT kTrayIconId = 100;
constexpr UINT kTrayMessage = WM_APP + 100;
constexpr int kEditId = 1004;

constexpr std::uint8_t kFishIcon[] = {
#include "fish_icon_bytes.inc"
};

// The tray icon's image, destroyed when the program ends.
struct OwnedIcon {
  HICON handle = nullptr;
  ~OwnedIcon() {
    if (handle != nullptr) DestroyIcon(handle);
  }
};

UINT taskbarCreatedMessage = 0;
OwnedIcon trayIcon;

std::uint32_t readUint32(const std::uint8_t* bytes) {
  std::uint32_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// The ICO file's one image, at its own width and half its bitmap height.
HICON makeTrayIcon() {
  const std::uint32_t size = readUint32(kFishIcon + 14);
  const std::uint32_t offset = readUint32(kFishIcon + 18);
  auto* image = const_cast<PBYTE>(kFishIcon + offset);
  const auto width = static_cast<int>(readUint32(image + 4));
  const auto height = static_cast<int>(readUint32(image + 8) / 2);
  return CreateIconFromResourceEx(image, size, TRUE, 0x30000, width, height, LR_DEFAULTCOLOR);
}

void notifyTray(DWORD action, HWND window) {
  NOTIFYICONDATAA data{};
  data.cbSize = NOTIFYICONDATAA_V1_SIZE;
  data.hWnd = window;
  data.uID = kTrayIconId;
  if (action != NIM_DELETE) {
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = kTrayMessage;
    data.hIcon = trayIcon.handle;
    lstrcpynA(data.szTip, texts::kTrayTip, 63);
  }
  Shell_NotifyIconA(action, &data);
}

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL && lParam == 0) SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_CTLCOLORSTATIC:  // the read-only number box stays black on white
      if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == kEditId) {
        SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 0));
        SetBkColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
        return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
      }
      break;
    case WM_DESTROY:
      notifyTray(NIM_DELETE, window);
      PostQuitMessage(0);
      return 0;
    default:
      if (message == taskbarCreatedMessage && message != 0) {
        notifyTray(NIM_ADD, window);
        return 0;
      }
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

bool registerClasses(HINSTANCE instance) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  WNDCLASSA ownerClass{};
  ownerClass.lpfnWndProc = DefWindowProcA;
  ownerClass.hInstance = instance;
  ownerClass.lpszClassName = kOwnerClass;
  WNDCLASSA mainClass{};
  mainClass.lpfnWndProc = windowProcedure;
  mainClass.hInstance = instance;
  mainClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(1));
  mainClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  mainClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  mainClass.lpszClassName = kMainClass;
  return RegisterClassA(&ownerClass) != 0 && RegisterClassA(&mainClass) != 0;
}

void addControl(HWND parent, HINSTANCE instance, DWORD exStyle, const char* className, const char* text, DWORD style,
                int left, int top, int width, int height, int id) {
  HWND control = CreateWindowExA(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, left, top, width, height,
                                 parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
  SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
}

HWND createMainWindow(HWND owner, HINSTANCE instance) {
  const int left = (GetSystemMetrics(SM_CXSCREEN) - kWidth) / 2;
  const int top = (GetSystemMetrics(SM_CYSCREEN) - kHeight) / 2;
  HWND window =
      CreateWindowExA(WS_EX_TOPMOST, kMainClass, "", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN, left,
                      top, kWidth, kHeight, owner, nullptr, instance, nullptr);
  if (window == nullptr) return nullptr;
  constexpr DWORD kButton = WS_TABSTOP | BS_PUSHBUTTON | BS_CENTER | BS_VCENTER;
  addControl(window, instance, 0, "BUTTON", texts::kStopButtonText, kButton, 208, 120, 120, 40, 1002);
  addControl(window, instance, 0, "BUTTON", texts::kStartButtonText, kButton, 32, 120, 120, 40, 1003);
  addControl(window, instance, WS_EX_CLIENTEDGE, "EDIT", "2", WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL | ES_READONLY, 160,
             40, 32, 32, kEditId);
  HWND spin = CreateWindowExA(WS_EX_STATICEDGE, UPDOWN_CLASSA, "", WS_CHILD | WS_VISIBLE, 192, 40, 18, 32, window,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)), instance, nullptr);
  SendMessageA(spin, UDM_SETRANGE32, 1, 100);
  SetWindowPos(spin, nullptr, 0, 0, 18, 32, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  addControl(window, instance, 0, "STATIC", texts::kLabelText, SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX, 40, 40, 120, 32,
             1005);
  return window;
}

int runLoop(HWND window) {
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (message.hwnd != nullptr && GetAncestor(message.hwnd, GA_ROOT) == window) {
      if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE) {
        SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        continue;
      }
      if (IsDialogMessageA(window, &message)) continue;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return static_cast<int>(message.wParam);
}

}  // namespace
}  // namespace startup_baseline

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  using namespace startup_baseline;
  if (!registerClasses(instance)) return 1;
  HWND owner = CreateWindowExA(0, kOwnerClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
  taskbarCreatedMessage = RegisterWindowMessageA("TaskbarCreated");
  if (owner == nullptr) return 1;

  SupportWork supportWork;

  HWND window = createMainWindow(owner, instance);
  if (window == nullptr) return 1;
  trayIcon.handle = makeTrayIcon();
  if (trayIcon.handle != nullptr) notifyTray(NIM_ADD, window);
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
  const int code = runLoop(window);
  DestroyWindow(owner);
  return code;
}
