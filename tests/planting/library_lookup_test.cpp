// The bindings find their libraries in Windows' system folder only. A library of the same name in the program's
// folder or in the current folder is never loaded: whoever can drop a file there would choose what runs.
#include <windows.h>

#include <gtest/gtest.h>

#include "runtime/native_target.h"
#include "tests/planting/planted_folder.h"

namespace deskflip::runtime {
namespace {

using deskflip::testing::PlantedFolder;
using deskflip::testing::plantedLibraryPath;
using deskflip::testing::testFolder;

// A name that no Windows folder holds, so only a lookup outside the system folder can find it.
constexpr char kPlantedName[] = "deskflip_planted_probe.dll";

TEST(LibraryLookup, ThePlantedLibraryRecordsThatItRan) {
  // The fixture itself: loaded by its path, the planted library leaves its marker.
  PlantedFolder folder;
  ASSERT_TRUE(folder.copy(plantedLibraryPath(), kPlantedName));
  HMODULE library = LoadLibraryA((folder.path() + kPlantedName).c_str());
  ASSERT_NE(library, nullptr);
  FreeLibrary(library);
  EXPECT_EQ(folder.markers().size(), 1u);
}

TEST(LibraryLookup, NeverFromTheProgramsFolder) {
  PlantedFolder programFolder(testFolder());
  ASSERT_TRUE(programFolder.copy(plantedLibraryPath(), kPlantedName));
  EXPECT_EQ(resolveNativeTarget(kPlantedName, "plantedExport"), nullptr);
  EXPECT_TRUE(programFolder.markers().empty());
}

TEST(LibraryLookup, NeverFromTheCurrentFolder) {
  PlantedFolder current;
  ASSERT_TRUE(current.copy(plantedLibraryPath(), kPlantedName));
  char previous[MAX_PATH];
  ASSERT_NE(GetCurrentDirectoryA(MAX_PATH, previous), 0u);
  ASSERT_TRUE(SetCurrentDirectoryA(current.path().c_str()));
  const NativeTarget target = resolveNativeTarget(kPlantedName, "plantedExport");
  SetCurrentDirectoryA(previous);
  EXPECT_EQ(target, nullptr);
  EXPECT_TRUE(current.markers().empty());
}

}  // namespace
}  // namespace deskflip::runtime
