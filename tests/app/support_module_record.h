#pragma once
// A support module for the shell's tests: its routines record each call with the state of the program at that
// moment, in a list and, when a file is named, in that file (which outlives a process that ends). A record reads
// "construct (window gone)" or "start (window exists, tray icon, timer running)": the routine, then whether the
// main window exists, and if so whether it has its tray icon and whether its timer runs.
#include <string>
#include <vector>

#include "app/program.h"

namespace deskflip::testing {

// The module to hand runProgram.
const app::SupportModule& recordingSupportModule();

// runProgram with the recording module: an entry for hostProgram.
std::int32_t runRecordedProgram();

std::vector<std::string>& supportCalls();
void recordSupportCallsTo(const std::string& path);  // empty: no file
std::string readRecordFile(const std::string& path);

// Runs `action` inside the module's start-up, after its call is recorded; nullptr: nothing.
void duringSupportStart(void (*action)());

}  // namespace deskflip::testing
