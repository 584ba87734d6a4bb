#include "bench/startup/unix_process.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace startup_timing {
namespace {

// A handle of the Win32 file functions, closed at the end of its scope.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() {
    if (valid()) CloseHandle(handle_);
  }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

struct SearchCloser {
  void operator()(HANDLE search) const { FindClose(search); }
};

std::string procPath(unsigned long pid, const std::string& file) {
  return "Z:\\proc\\" + std::to_string(pid) + "\\" + file;
}

// The names of the entries of a /proc folder that are numbers: processes, or the threads of one.
std::vector<unsigned long> numberedEntries(const std::string& folder) {
  std::vector<unsigned long> numbers;
  WIN32_FIND_DATAA entry;
  HANDLE first = FindFirstFileA((folder + "\\*").c_str(), &entry);
  if (first == INVALID_HANDLE_VALUE) return numbers;
  const std::unique_ptr<void, SearchCloser> search(first);
  do {
    char* end = nullptr;
    const unsigned long number = std::strtoul(entry.cFileName, &end, 10);
    if (end != entry.cFileName && *end == '\0') numbers.push_back(number);
  } while (FindNextFileA(search.get(), &entry));
  return numbers;
}

// The whole of a /proc file: such files report no size, so they are read until the end.
std::optional<std::string> readProcFile(const std::string& path) {
  const FileHandle file(
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file.valid()) return std::nullopt;
  std::string content;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) content.append(buffer, got);
  return content;
}

}  // namespace

std::optional<unsigned long> findUnixProcess(const std::string& windowsPath) {
  std::vector<unsigned long> pids = numberedEntries("Z:\\proc");
  // Newest first: the program was started a moment ago.
  std::sort(pids.rbegin(), pids.rend());
  for (const unsigned long pid : pids) {
    const auto commandLine = readProcFile(procPath(pid, "cmdline"));
    // Up to the first NUL: the program's name.
    if (commandLine && _stricmp(commandLine->c_str(), windowsPath.c_str()) == 0) return pid;
  }
  return std::nullopt;
}

std::optional<unsigned long> residentAnonymousKib(unsigned long unixPid) {
  const auto status = readProcFile(procPath(unixPid, "status"));
  if (!status) return std::nullopt;
  const std::size_t at = status->find("RssAnon:");
  if (at == std::string::npos) return std::nullopt;
  return std::strtoul(status->c_str() + at + std::strlen("RssAnon:"), nullptr, 10);
}

std::optional<double> processorMilliseconds(unsigned long unixPid) {
  const std::vector<unsigned long> threads = numberedEntries(procPath(unixPid, "task"));
  if (threads.empty()) return std::nullopt;
  double nanoseconds = 0;
  for (const unsigned long thread : threads) {
    const auto schedstat = readProcFile(procPath(unixPid, "task\\" + std::to_string(thread) + "\\schedstat"));
    if (schedstat) nanoseconds += std::strtod(schedstat->c_str(), nullptr);
  }
  return nanoseconds / 1e6;
}

bool unixProcessExists(unsigned long unixPid) {
  return GetFileAttributesA(procPath(unixPid, "status").c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace startup_timing
