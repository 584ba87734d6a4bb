#pragma once
// One launch of a Windows program under timing: created, watched until its first visible top-level window, asked
// to close like a user would, and waited for.
#include <windows.h>

#include <optional>
#include <string>

namespace startup_timing {

class LaunchedProgram {
 public:
  // Creates the process for `path` (a full Windows path) in the program's own folder. Check started().
  explicit LaunchedProgram(const std::string& path);
  LaunchedProgram(const LaunchedProgram&) = delete;
  LaunchedProgram& operator=(const LaunchedProgram&) = delete;
  // A program still running here (it never showed a window or did not close) is ended.
  ~LaunchedProgram();

  bool started() const { return process_.hProcess != nullptr; }
  DWORD processId() const { return process_.dwProcessId; }

  // Polls every millisecond until one of the program's top-level windows is visible; the milliseconds from just
  // before the process was created, or none when it ended first or `timeoutMs` passed.
  std::optional<double> millisecondsToVisibleWindow(DWORD timeoutMs);
  // Waits until the program waits for input with nothing left to do (its first paint is done).
  void waitUntilIdle(DWORD timeoutMs) const;
  // Sends WM_CLOSE to the window found and waits for the end: the exit code, or none after `timeoutMs`.
  std::optional<DWORD> closeAndWait(DWORD timeoutMs);

 private:
  LARGE_INTEGER createdAt_{};
  PROCESS_INFORMATION process_{};
  HWND window_ = nullptr;
};

}  // namespace startup_timing
