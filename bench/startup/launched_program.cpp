/*
 * Launches one program and follows it through a timed start. The constructor stamps the
 * performance counter just before CreateProcessA. millisecondsToVisibleWindow polls the top-level
 * windows against that stamp and remembers the first visible one, and closeAndWait posts WM_CLOSE
 * to that window. The destructor ends any process still running, so both handles are closed on
 * every path.
 */
#include "bench/startup/launched_program.h"

namespace startup_timing {
namespace {

struct WindowSearch {
  DWORD processId;
  HWND found;
};

BOOL CALLBACK visibleWindowOf(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<WindowSearch*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  // Returning FALSE stops EnumWindows at the first visible window of the process; a window never
  // shown, such as a hidden WS_POPUP owner, is skipped.
  if (owner != search->processId || !IsWindowVisible(window)) return TRUE;
  search->found = window;
  return FALSE;
}

double millisecondsSince(const LARGE_INTEGER& start) {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  // For example, 30000 ticks at 10000000 per second give 3 ms.
  return 1000.0 * static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace

LaunchedProgram::LaunchedProgram(const std::string& path) {
  // Without any backslash, find_last_of gives npos and the folder becomes the whole path.
  std::string folder = path.substr(0, path.find_last_of('\\'));
  // Quoted so that a path with spaces stays one argument; data() gives the writable buffer
  // CreateProcessA needs.
  std::string commandLine = "\"" + path + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  QueryPerformanceCounter(&createdAt_);
  if (!CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                      &process_)) {
    process_ = {};
  }
}

LaunchedProgram::~LaunchedProgram() {
  if (!started()) return;
  if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_.hProcess, 1);
    WaitForSingleObject(process_.hProcess, 5000);
  }
  CloseHandle(process_.hThread);
  CloseHandle(process_.hProcess);
}

std::optional<double> LaunchedProgram::millisecondsToVisibleWindow(DWORD timeoutMs) {
  if (!started()) return std::nullopt;
  for (;;) {
    WindowSearch search{process_.dwProcessId, nullptr};
    EnumWindows(&visibleWindowOf, reinterpret_cast<LPARAM>(&search));
    const double elapsed = millisecondsSince(createdAt_);
    if (search.found != nullptr) {
      window_ = search.found;
      return elapsed;
    }
    // Elapsed is read after the search, so a window found past the deadline still counts.
    if (elapsed > timeoutMs) return std::nullopt;
    // Doubles as the polling interval.
    if (WaitForSingleObject(process_.hProcess, 1) == WAIT_OBJECT_0) return std::nullopt;
  }
}

void LaunchedProgram::waitUntilIdle(DWORD timeoutMs) const {
  if (started()) WaitForInputIdle(process_.hProcess, timeoutMs);
}

std::optional<DWORD> LaunchedProgram::closeAndWait(DWORD timeoutMs) {
  if (!started()) return std::nullopt;
  if (window_ != nullptr) PostMessageA(window_, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process_.hProcess, timeoutMs) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  GetExitCodeProcess(process_.hProcess, &code);
  return code;
}

}  // namespace startup_timing
