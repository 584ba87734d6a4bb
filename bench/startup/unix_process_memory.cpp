/*
 * Finds the Unix process that Wine runs for a Windows program and reads that process's memory and
 * liveness from /proc through the Z: drive. findUnixProcess yields the pid that
 * residentAnonymousKib and unixProcessExists take. Each call opens and reads its /proc file
 * afresh, so no state is kept between calls.
 */
#include "bench/startup/unix_process_memory.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace startup_timing {
namespace {

std::string procPath(unsigned long pid, const char* file) {
  return "Z:\\proc\\" + std::to_string(pid) + "\\" + file;
}

// The whole of a /proc file: such files report no size, so they are read until the end.
std::optional<std::string> readProcFile(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string content;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) content.append(buffer, got);
  // The handle is closed only here, so any early return added after the open must close it too.
  CloseHandle(file);
  return content;
}

}  // namespace

std::optional<unsigned long> findUnixProcess(const std::string& windowsPath) {
  WIN32_FIND_DATAA entry;
  HANDLE search = FindFirstFileA("Z:\\proc\\*", &entry);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  // The first match in listing order is returned and later matches are not checked.
  std::optional<unsigned long> found;
  do {
    char* end = nullptr;
    const unsigned long pid = std::strtoul(entry.cFileName, &end, 10);
    // Only all-digit names are pids: "123" passes, while "self" stops at its first character and
    // "12a" at 'a'. Inside a do-while, continue still runs FindNextFileA.
    if (end == entry.cFileName || *end != '\0') continue;
    const auto commandLine = readProcFile(procPath(pid, "cmdline"));
    // A process can exit between the listing and this read, so it is skipped.
    if (!commandLine) continue;
    // Up to the first NUL: the program's name.
    if (_stricmp(commandLine->c_str(), windowsPath.c_str()) == 0) found = pid;
  } while (!found && FindNextFileA(search, &entry));
  FindClose(search);
  return found;
}

std::optional<unsigned long> residentAnonymousKib(unsigned long unixPid) {
  const auto status = readProcFile(procPath(unixPid, "status"));
  if (!status) return std::nullopt;
  const std::size_t at = status->find("RssAnon:");
  if (at == std::string::npos) return std::nullopt;
  // strtoul skips the blanks after the colon: "RssAnon:\t  1234 kB" gives 1234.
  return std::strtoul(status->c_str() + at + std::strlen("RssAnon:"), nullptr, 10);
}

bool unixProcessExists(unsigned long unixPid) {
  // Only the file's attributes are queried, without opening it.
  return GetFileAttributesA(procPath(unixPid, "status").c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace startup_timing
