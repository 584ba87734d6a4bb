// The process: the run time hosts the program, with the real support module, and ends with the quit code.
#include <windows.h>

#include "app/main_window.h"
#include "app/program.h"
#include "runtime/window_host.h"
#include "support/module_globals.h"

namespace {

std::int32_t runWithSupportModule() {
  static constexpr deskflip::app::SupportModule kSupportModule{&deskflip::support::constructModuleGlobals,
                                                               &deskflip::support::destroyModuleGlobals,
                                                               &deskflip::support::startSupportModule};
  return deskflip::app::runProgram(kSupportModule);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  return deskflip::runtime::hostProgram(&runWithSupportModule, deskflip::app::programWindows());
}
