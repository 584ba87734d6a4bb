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

TEST(LibraryLookup, ThePlantedLibraryRecordsThatItRan) {
  // The fixture itself: loaded by its path, the planted library leaves its marker.
  PlantedFolder folder;
  ASSERT_TRUE(folder.copy(plantedLibraryPath(), "deskflip_planted_probe.dll"));
  HMODULE library = LoadLibraryA((folder.path() + "deskflip_planted_probe.dll").c_str());
  ASSERT_NE(library, nullptr);
  FreeLibrary(library);
  EXPECT_EQ(folder.markers().size(), 1u);
}

// Each planted name is one that no Windows folder holds, so only a lookup outside the system folder finds it, and is
// used by one test only, since a library that one test loaded would answer the next test's lookup.
TEST(LibraryLookup, NeverFromTheProgramsFolder) {
  constexpr char kName[] = "deskflip_planted_in_program_folder.dll";
  PlantedFolder programFolder(testFolder());
  ASSERT_TRUE(programFolder.copy(plantedLibraryPath(), kName));
  EXPECT_EQ(resolveNativeTarget(kName, "plantedExport"), nullptr);
  EXPECT_TRUE(programFolder.markers().empty());
}

TEST(LibraryLookup, NeverFromTheCurrentFolder) {
  constexpr char kName[] = "deskflip_planted_in_current_folder.dll";
  PlantedFolder current;
  ASSERT_TRUE(current.copy(plantedLibraryPath(), kName));
  char previous[MAX_PATH];
  ASSERT_NE(GetCurrentDirectoryA(MAX_PATH, previous), 0u);
  ASSERT_TRUE(SetCurrentDirectoryA(current.path().c_str()));
  const NativeTarget target = resolveNativeTarget(kName, "plantedExport");
  SetCurrentDirectoryA(previous);
  EXPECT_EQ(target, nullptr);
  EXPECT_TRUE(current.markers().empty());
}

}  // namespace
}  // namespace deskflip::runtime
