#include "app/program.h"

#include "app/fault_injection.h"
#include "app/main_window.h"
#include "runtime/exit_hooks.h"
#include "runtime/window_runtime.h"

namespace deskflip::app {
namespace {

// The module of the running program: the exit hook takes no arguments, so it finds the module here.
const SupportModule* runningModule = nullptr;

// The main code set's start-up: this program has nothing to do there.
void startMainCodeSet() {}

}  // namespace

void constructGlobals() {
  if (runningModule != nullptr) runningModule->constructGlobals();
}

void destroyGlobals() {
  if (runningModule != nullptr) runningModule->destroyGlobals();
  traceExitHook();
}

std::int32_t runProgram(const SupportModule& supportModule) {
  runningModule = &supportModule;
  runtime::prepareRuntime();
  constructGlobals();
  runtime::registerExitHook(&destroyGlobals);
  startMainCodeSet();
  supportModule.start();
  runtime::loadStartWindow(kMainWindow);
  runtime::runMessageLoop();
  return 0;
}

}  // namespace deskflip::app
