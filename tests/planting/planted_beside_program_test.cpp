// deskflip.exe started from a folder where a download dropped a library under the name of one that its process
// loads and that Windows does not protect: it must never run, and the program must work as ever.
//
// Windows never looks for one of its known libraries (kernel32, user32, gdi32, shell32, msvcrt, ole32 and the
// like, with their own imports) outside the system folder, so those names are not planted. Wine would: for a
// statically imported user32.dll with a native override it searches the program's folder, and its user32 imports
// version.dll. Nor is msimg32.dll, which Wine's x86-64 uxtheme delay-loads: Wine 8 resolves a delay-loaded import
// through the program's folder even after the process restricted its search, where Windows keeps to the
// restriction. uxtheme.dll is loaded once the window comes up, for the visual styles, and is not a known library.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/window_classes_win32.h"
#include "tests/planting/planted_folder.h"

namespace deskflip::testing {
namespace {

const std::vector<std::string> kPlantedNames{"uxtheme.dll"};

// Deadlines only bound how long a broken program holds the run up: i386 code may run under an emulator.
constexpr DWORD kStartMilliseconds = 60000;
constexpr DWORD kExitMilliseconds = 30000;

// A started program; ended by force if a failed check leaves it running.
class StartedProgram {
 public:
  StartedProgram(const std::string& exe, const std::string& folder) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    std::string commandLine = "\"" + exe + "\"";
    if (!CreateProcessA(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                        &process_)) {
      process_ = {};
    }
  }
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;
  ~StartedProgram() {
    if (process_.hProcess == nullptr) return;
    // Ended for good before its folder is removed: a running exe cannot be deleted.
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT && TerminateProcess(process_.hProcess, 1))
      WaitForSingleObject(process_.hProcess, kExitMilliseconds);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }

  bool started() const { return process_.hProcess != nullptr; }
  bool running() const { return WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }
  DWORD id() const { return process_.dwProcessId; }
  // The exit code once the process ends within `milliseconds`; STILL_ACTIVE when it does not.
  DWORD awaitExit(DWORD milliseconds) const {
    DWORD code = STILL_ACTIVE;
    if (WaitForSingleObject(process_.hProcess, milliseconds) == WAIT_OBJECT_0)
      GetExitCodeProcess(process_.hProcess, &code);
    return code;
  }

 private:
  PROCESS_INFORMATION process_{};
};

struct WindowSearch {
  DWORD processId;
  HWND found;
};

BOOL CALLBACK findVisibleMainWindow(HWND window, LPARAM parameter) {
  auto& search = *reinterpret_cast<WindowSearch*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  char name[64];
  if (owner != search.processId || !IsWindowVisible(window) || GetClassNameA(window, name, sizeof name) == 0 ||
      lstrcmpA(name, runtime::kMainWindowClass) != 0) {
    return TRUE;
  }
  search.found = window;
  return FALSE;
}

// The process's visible main window, or null.
HWND visibleMainWindow(DWORD processId) {
  WindowSearch search{processId, nullptr};
  EnumWindows(findVisibleMainWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND awaitMainWindow(const StartedProgram& program) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < kStartMilliseconds && program.running()) {
    if (HWND window = visibleMainWindow(program.id())) return window;
    Sleep(50);
  }
  return nullptr;
}

// The up-down control comes from the common controls, the one library the program loads itself.
bool hasSpinControl(HWND window) { return FindWindowExA(window, nullptr, "msctls_updown32", nullptr) != nullptr; }

// Wine's own library overrides for one program, for the life of the object: "native,builtin" lets Wine load a
// library of that name from a file, as Windows does, where it would otherwise always take its built-in one. (The
// same setting as WINEDLLOVERRIDES, which does not reach a process that a Windows program starts.)
class NativeLibrariesFirst {
 public:
  NativeLibrariesFirst(const std::string& program, const std::vector<std::string>& libraries)
      : programKey_("Software\\Wine\\AppDefaults\\" + program) {
    HKEY overrides = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, (programKey_ + "\\DllOverrides").c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                        nullptr, &overrides, nullptr) != ERROR_SUCCESS) {
      return;
    }
    static constexpr char kOrder[] = "native,builtin";
    for (const std::string& library : libraries) {
      const std::string name = library.substr(0, library.find('.'));
      set_ = RegSetValueExA(overrides, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(kOrder), sizeof kOrder) ==
             ERROR_SUCCESS;
      if (!set_) break;
    }
    RegCloseKey(overrides);
  }
  NativeLibrariesFirst(const NativeLibrariesFirst&) = delete;
  NativeLibrariesFirst& operator=(const NativeLibrariesFirst&) = delete;
  // Nothing else sets per-program settings for deskflip.exe in the test prefix, so the whole key goes, also when
  // a run that was killed left it behind.
  ~NativeLibrariesFirst() { RegDeleteTreeA(HKEY_CURRENT_USER, programKey_.c_str()); }

  bool set() const { return set_; }

 private:
  std::string programKey_;
  bool set_ = false;
};

TEST(PlantedBesideProgram, NoPlantedLibraryRunsAndTheProgramStillWorks) {
  PlantedFolder folder;
  ASSERT_TRUE(folder.copy(testFolder() + DESKFLIP_EXE_FROM_TEST, "deskflip.exe"));
  ASSERT_TRUE(folder.plant(kPlantedNames));
  NativeLibrariesFirst overrides("deskflip.exe", kPlantedNames);
  ASSERT_TRUE(overrides.set());

  StartedProgram program(folder.path() + "deskflip.exe", folder.path());
  ASSERT_TRUE(program.started());
  HWND window = awaitMainWindow(program);
  ASSERT_NE(window, nullptr) << "the window never showed (is another deskflip running on this desktop?)";
  EXPECT_TRUE(hasSpinControl(window));
  PostMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(program.awaitExit(kExitMilliseconds), 0u);

  for (const std::string& marker : folder.markers()) ADD_FAILURE() << "a planted library ran: " << marker;
}

}  // namespace
}  // namespace deskflip::testing
