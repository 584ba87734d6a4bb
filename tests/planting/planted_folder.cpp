/*
 * Finds the test exe's folder and manages a planting folder. The default constructor makes a new
 * folder under the temporary path, and copy and plant put files into it while recording their
 * names. The destructor tries to delete every recorded copy and every *.ran marker found there,
 * then removes the folder if this object created it. A test plants copies, lets a process load
 * them, and reads markers before the object goes out of scope.
 */
#include "tests/planting/planted_folder.h"

#include <utility>

namespace deskflip::testing {
namespace {

// Lists the bare file names that a wildcard pattern matches, skipping directories. No match or a
// missing folder gives an empty list, because FindFirstFileA then returns INVALID_HANDLE_VALUE.
std::vector<std::string> namesMatching(const std::string& pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA entry;
  HANDLE search = FindFirstFileA(pattern.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.emplace_back(entry.cFileName);
  } while (FindNextFileA(search, &entry));
  FindClose(search);
  return names;
}

}  // namespace

std::string testFolder() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  // A length of 0 (failure) or MAX_PATH (truncated) gives an empty string. find_last_of then
  // returns npos, npos + 1 wraps to 0, and the result is empty. A normal path such as C:\t\x.exe
  // gives C:\t\.
  std::string folder(path, length < MAX_PATH ? length : 0);
  return folder.substr(0, folder.find_last_of('\\') + 1);
}

std::string plantedLibraryPath() { return testFolder() + "planted_library.dll"; }

PlantedFolder::PlantedFolder() {
  char temporary[MAX_PATH];
  GetTempPathA(MAX_PATH, temporary);
  // The process id and tick count keep the folders of concurrent test processes apart, for example
  // ...\deskflip-planted-4120-98765\.
  path_ = std::string(temporary) + "deskflip-planted-" + std::to_string(GetCurrentProcessId()) + "-" +
          std::to_string(GetTickCount()) + "\\";
  // The destructor removes only a folder this object made, never an existing one passed in.
  created_ = CreateDirectoryA(path_.c_str(), nullptr) != FALSE;
}

PlantedFolder::PlantedFolder(std::string existingFolder) : path_(std::move(existingFolder)) {}

PlantedFolder::~PlantedFolder() {
  for (const std::string& name : markers()) DeleteFileA((path_ + name).c_str());
  for (const std::string& name : copies_) DeleteFileA((path_ + name).c_str());
  if (created_) RemoveDirectoryA(path_.c_str());
}

bool PlantedFolder::copy(const std::string& source, const std::string& name) {
  // The name is recorded before the copy, so the destructor also tries to delete a copy that
  // failed or was left partly written.
  copies_.push_back(name);
  return CopyFileA(source.c_str(), (path_ + name).c_str(), FALSE) != FALSE;
}

bool PlantedFolder::plant(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    // Stops at the first failed copy. The names already copied stay in copies_ and are still
    // cleaned up.
    if (!copy(plantedLibraryPath(), name)) return false;
  }
  return true;
}

std::vector<std::string> PlantedFolder::markers() const { return namesMatching(path_ + "*.ran"); }

}  // namespace deskflip::testing
