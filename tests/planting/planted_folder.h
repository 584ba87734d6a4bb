#pragma once
// A folder of the test's own, with copies of the planted library under the names that a process might load, and
// the markers that those copies leave when they run (tests/planting/planted_library.cpp).
#include <windows.h>

#include <string>
#include <vector>

namespace deskflip::testing {

// The folder that holds this test's exe, ending in a backslash.
std::string testFolder();

// The built planted library, beside this test's exe.
std::string plantedLibraryPath();

// A folder to plant in: a new one under the user's temporary folder, or an existing one. What the test put there
// goes with the object (the copies and the markers), and a new folder with it.
class PlantedFolder {
 public:
  PlantedFolder();
  explicit PlantedFolder(std::string existingFolder);
  PlantedFolder(const PlantedFolder&) = delete;
  PlantedFolder& operator=(const PlantedFolder&) = delete;
  ~PlantedFolder();

  // The folder's path, ending in a backslash.
  const std::string& path() const { return path_; }
  // Copies `source` into the folder as `name`; true on success.
  bool copy(const std::string& source, const std::string& name);
  // Copies of the planted library under each of `names`.
  bool plant(const std::vector<std::string>& names);
  // The names of the markers in the folder: one per planted copy that ran.
  std::vector<std::string> markers() const;

 private:
  std::string path_;
  bool created_ = false;
  std::vector<std::string> copies_;
};

}  // namespace deskflip::testing
