#pragma once
// The program's entry and its global objects.
#include <cstdint>

namespace deskflip::app {

// What the program needs of the support module: the construction and release of the module's globals, and its
// start-up routine. The exe passes the real module's routines (main_win32.cpp); tests pass their own.
struct SupportModule {
  void (*constructGlobals)();
  void (*destroyGlobals)();
  void (*start)();
};

// Prepares the run time, builds the globals, registers their release as the exit hook, starts the support module,
// loads the main window and runs the message loop. Returns 0 once the loop has ended.
std::int32_t runProgram(const SupportModule& supportModule);

// The support module's globals, through the module that runProgram was given: built once there, released by the
// exit hook. Before runProgram has named a module there are none, and both do nothing.
void constructGlobals();
void destroyGlobals();

}  // namespace deskflip::app
