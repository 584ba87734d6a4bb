/*
 * Gives tests a support module whose three routines each record a line with the routine's name and
 * the program's state, read from the headless window system. The line is added to an in-process
 * list and, when a path has been set, appended to that file. Tests set the path and an optional
 * start action before running the program and clear them afterwards; runRecordedProgram hands the
 * module to runProgram.
 */
#include "tests/app/support_module_record.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/main_window.h"
#include "runtime/headless_window.h"
#include "runtime/window_runtime.h"

namespace deskflip::testing {
namespace {

std::string& recordFile() {
  static std::string path;
  return path;
}

void (*startAction)() = nullptr;

// Where the program stands: whether the main window exists and whether its timer runs.
std::string programState() {
  const runtime::headless::WindowState* window = runtime::headless::window();
  if (window == nullptr) return "window gone";
  std::string state = "window exists";
  if (runtime::headless::tray().present) state += ", tray icon";
  // One ", timer running" is added for each nonzero period, so two running timers put it in the
  // line twice.
  for (const std::uint32_t period : window->timerPeriods) {
    if (period != 0) state += ", timer running";
  }
  return state;
}

void record(const std::string& call) {
  const std::string line = call + " (" + programState() + ")";
  supportCalls().push_back(line);
  if (recordFile().empty()) return;
  // The file is opened, appended to and closed for each line, so every record is already on disk
  // if the process ends right after it.
  if (std::FILE* file = std::fopen(recordFile().c_str(), "a")) {
    std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
  }
}

}  // namespace

std::vector<std::string>& supportCalls() {
  static std::vector<std::string> calls;
  return calls;
}

void recordSupportCallsTo(const std::string& path) { recordFile() = path; }

void duringSupportStart(void (*action)()) { startAction = action; }

std::string readRecordFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

const app::SupportModule& recordingSupportModule() {
  static constexpr app::SupportModule kModule{
      [] { record("construct"); },
      [] { record("destroy"); },
      [] {
        record("start");
        if (startAction != nullptr) startAction();
      },
  };
  return kModule;
}

std::int32_t runRecordedProgram() { return app::runProgram(recordingSupportModule()); }

}  // namespace deskflip::testing
